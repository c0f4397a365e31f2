// Disk images inside VHD, VHDX, VMDK, QCOW and E01 containers for the image
// reader: the hooks by which image_source.cpp reads the disk a container
// holds exactly as it reads a raw image (through the same block cache), and
// by which image_drives.cpp words the warning for a container that cannot
// be read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct ContainerImage;
struct ImageSource;

// When the file at path, open as fd, is a container: opens it, and the
// source reads the disk it holds from then on (its container and size). 0
// when so; EIO for a container that cannot be read (ContainerProblem says
// why); -1 when the file is no container.
int OpenContainerSource(const std::string& path, int fd, ImageSource* source);
// Up to n bytes of the source's container's disk from offset: fewer at its
// end, or where the container cannot be read (the bytes before that point;
// the failure is counted in the source's faults, its reason without the
// file's path).
size_t ReadContainerSource(ImageSource* source, uint64_t offset, uint8_t* out, size_t n);
// The disk will soon be read at these offsets: its reader reads them ahead.
void ReadContainerSourceAhead(ContainerImage* container, const uint64_t* offsets, size_t count);
void CloseContainerSource(ImageSource* source);
// Why the container at path cannot be read, in a few words without the
// path ("QCOW image: backing file base.qcow2 not found"); nullptr when the
// file is no container or can be read. Valid until the next call.
const char* ContainerProblem(const std::string& path);
