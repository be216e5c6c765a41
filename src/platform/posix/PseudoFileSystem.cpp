#include "platform/PseudoFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#endif

namespace lumadeck {

#ifdef __linux__

namespace {

// Types of statfs() that never hold a user's files. tmpfs is not among them: /tmp and
// /dev/shm are tmpfs and may well hold pictures.
constexpr uint32_t PseudoTypes[] = {
    PROC_SUPER_MAGIC,   SYSFS_MAGIC,    CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    DEBUGFS_MAGIC,      TRACEFS_MAGIC,  SECURITYFS_MAGIC,   SELINUX_MAGIC,
    SMACK_MAGIC,        PSTOREFS_MAGIC, EFIVARFS_MAGIC,     BINFMTFS_MAGIC,
    DEVPTS_SUPER_MAGIC, NSFS_MAGIC,     BPF_FS_MAGIC,       USBDEVICE_SUPER_MAGIC,
    0x62656570, // configfs
    0x65735543, // fusectl
    0x19800202, // mqueue
};

// devtmpfs (/dev) reports tmpfs's type, so only the mount table tells it apart: the device
// numbers of its mounts, read once.
const std::vector<dev_t>& DevtmpfsDevices() {
    static const std::vector<dev_t> devices = [] {
        std::vector<dev_t> found;
        std::ifstream table("/proc/self/mountinfo");
        std::string line;
        while (std::getline(table, line)) {
            // "id parent major:minor root mountpoint options [tags] - type source options"
            std::istringstream fields(line);
            std::string id, parent, numbers;
            fields >> id >> parent >> numbers;
            const std::size_t separator = line.find(" - ");
            if (separator == std::string::npos) continue;
            std::istringstream tail(line.substr(separator + 3));
            std::string type;
            tail >> type;
            unsigned major = 0, minor = 0;
            if (type == "devtmpfs" && std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) == 2)
                found.push_back(makedev(major, minor));
        }
        return found;
    }();
    return devices;
}

} // namespace

bool OnPseudoFileSystem(int fd) {
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) return false;
    const auto type = static_cast<uint32_t>(fs.f_type);
    if (std::find(std::begin(PseudoTypes), std::end(PseudoTypes), type) != std::end(PseudoTypes))
        return true;
    if (type != TMPFS_MAGIC) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    const std::vector<dev_t>& devtmpfs = DevtmpfsDevices();
    return std::find(devtmpfs.begin(), devtmpfs.end(), st.st_dev) != devtmpfs.end();
}

#else

bool OnPseudoFileSystem(int) {
    return false;
}

#endif

} // namespace lumadeck
