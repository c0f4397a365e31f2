// The container reader processes alive, for the program's end by a signal.
#include <signal.h>

#include "platform/posix/containers/container_image.h"
#include "platform/posix/containers/reader_client.h"

namespace {

pid_t liveReaders[32];  // 0: a free slot

void Replace(pid_t old, pid_t replacement) {
  for (pid_t& slot : liveReaders) {
    if (slot == old) {
      slot = replacement;
      return;
    }
  }
}

}  // namespace

void NoteReaderProcess(int pid) {
  if (pid > 0) Replace(0, pid);
}

void ForgetReaderProcess(int pid) {
  if (pid > 0) Replace(pid, 0);
}

void EndAllContainerReaders() {
  for (pid_t pid : liveReaders)
    if (pid > 0) kill(pid, SIGKILL);
}
