/*
 * Passes a freshly created file to the caller's write function and moves it onto the target name
 * only after write and close succeed. A separate check compares files by identity, so a link or
 * another spelling of the same path matches too.
 */
#include "estate/page/report_output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace estate {

namespace {

std::string TemporaryName(const std::string& path) {
  std::random_device random;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".part-%08x", static_cast<unsigned>(random()));
  return path + suffix;
}

}  // namespace

bool WriteReplacing(const std::string& path, const std::function<bool(std::FILE*)>& write,
                    std::string& error) {
  std::string temporary;
  std::FILE* file = nullptr;
  // Only a name collision earns another random suffix; a missing folder or denied permission ends
  // the loop at once, with errno still holding the reason.
  for (int attempt = 0; attempt < 8 && !file; ++attempt) {
    temporary = TemporaryName(path);
    file = std::fopen(temporary.c_str(), "wx");  // never an existing file
    if (!file && errno != EEXIST) break;
  }
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  bool written = write(file);
  // fclose can overwrite errno, so the value left by write is kept before closing. Closing also
  // flushes buffered bytes, so a full disk may first show there.
  int writeErrno = errno;
  bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = std::strerror(written && !closed ? errno : writeErrno);
    std::remove(temporary.c_str());
    return false;
  }
  std::error_code renamed;
  std::filesystem::rename(temporary, path, renamed);
  if (renamed) {
    error = renamed.message();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::string SameFileAmong(const std::string& path, const std::vector<std::string>& files) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {};
  for (const std::string& file : files)
    if (!file.empty() && std::filesystem::equivalent(path, file, error)) return file;
  return {};
}

}  // namespace estate
