// Image files for the image readers: a host file read with pread, or, for a
// VHD, VHDX, VMDK, QCOW or E01 container, the disk it holds, read through
// the same block cache as a raw image; and the words for a container that
// cannot be read. Used by the image drives and the diskette series.
#pragma once
#include <string>

#include "images/disk_image.h"
#include "images/image_source.h"

// Opens a host image read-only, without changing its access time where the
// host allows that: a regular file or a block device, read as the disk it
// holds when it is a container. 0, or the host errno (EISDIR for a
// directory, EINVAL for another kind of file, EIO for a container that
// cannot be read: ContainerProblem says why).
int OpenImageFile(const std::string& path, ImageSource* source);
// Opens the image and probes it; 0 or the host errno (an image whose
// content is none of the kinds opens with kind none).
int OpenDiskImage(const std::string& path, DiskImage* image);

// Why the container at path cannot be read, in a few words without the
// path ("QCOW image: backing file base.qcow2 not found"); nullptr when the
// file is no container or can be read. Valid until the next call.
const char* ContainerProblem(const std::string& path);
