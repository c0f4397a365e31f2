# shellcheck shell=bash
# The environment fixtures are made in, sourced by the benchmarks, fuzz/ and
# the shell tests (tests/common/scratch.h is the C++ tests'): zip, arc,
# touch, Python and mtools take local times, and a fixture must not move with
# the zone it is made in; mtools' checks would refuse images damaged on
# purpose; mkfs.fat and sfdisk live in sbin.
export TZ=UTC MTOOLS_SKIP_CHECK=1 PATH="$PATH:/usr/sbin:/sbin"
