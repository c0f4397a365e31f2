// Known-software sources are host files and folders, opened by src/identify;
// an index build's line goes to standard error.
#include "platform/known_software.h"

#include <string>

#include "identify/known_source.h"
#include "identify/known_text.h"
#include "platform/host.h"
#include "platform/known_backend.h"

KnownOpen OpenKnownSoftware(const char* source, const char* indexDirectory, char* message,
                            size_t size) {
  CloseKnownSoftware();
  OpenOptions options;
  options.indexDirectory = indexDirectory && *indexDirectory ? indexDirectory : ".";
  options.notice = [](const std::string& text) { ErrorStreamWrite(text.data(), text.size()); };
  std::string error;
  OpenRefusal refusal = OpenRefusal::kUnreadable;
  std::unique_ptr<KnownSource> opened = OpenKnownSource(source, options, &error, &refusal);
  bool ok = opened != nullptr;
  KnownSoftwareUse(std::move(opened));
  CopyCut(message, size, ok ? "" : error);
  if (ok) return KnownOpen::kOpened;
  return refusal == OpenRefusal::kNotUsable ? KnownOpen::kNotUsable : KnownOpen::kUnreadable;
}
