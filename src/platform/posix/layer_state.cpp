// The Linux layer's one record of state and its reset.
#include "platform/posix/layer_state.h"

#include <unistd.h>

#include "platform/dos.h"
#include "platform/posix/posix_internal.h"

LayerState layer;

void PosixResetLayer() {
  PosixCloseAllFiles();
  // Must come before DriveState{} puts -1 here, or the descriptor would be lost while open.
  if (layer.drives.mountinfoFd >= 0) ::close(layer.drives.mountinfoFd);
  layer.backends = BackendState{};
  layer.drives = DriveState{};
  layer.views = ViewCacheState{};
  layer.searches = SearchState{};
  // One by one, as a whole FileState temporary would hold 16 buffers of 8192 bytes, 128 KB.
  for (OpenFile& file : layer.files.files) file = OpenFile{};
  layer.zone = ZoneState{};
  layer.series = SeriesState{};
  layer.images = ImageDriveState{};
  errorNumber = 0;
}
