#pragma once
// File systems that the kernel makes up on the spot (proc, sysfs, devtmpfs, cgroup, debugfs
// and the like): they hold no files of a user's, and /proc leads back into the whole tree by
// other names (/proc/<pid>/root, /proc/self/cwd), so a folder scan must not enter them.
namespace lumadeck {

// True when the open file descriptor fd lies on such a file system, told by its type.
bool OnPseudoFileSystem(int fd);

} // namespace lumadeck
