/*
 * Makes a folder refuse new files: as root, the folder is bind-mounted onto itself and then
 * remounted read-only; otherwise its mode becomes 0555. A probe file then tests the result. The
 * destructor undoes only the steps that succeeded.
 */
#include "tests/support/ReadOnlyFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFolder::ReadOnlyFolder(std::string folder) : m_folder(std::move(folder))
{
    if (::geteuid() == 0) {
        if (::mount(m_folder.c_str(), m_folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            m_why = "root needs a read-only bind mount, and mounting was refused: " + std::string(std::strerror(errno));
            return;
        }
        m_mounted = true;
        // A bind mount takes read-only only on a remount; m_mounted is already set, so a failure
        // here still gets unmounted.
        if (::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            m_why = "the bind mount cannot be made read-only: " + std::string(std::strerror(errno));
            return;
        }
    } else {
        m_chmodded = ::chmod(m_folder.c_str(), 0555) == 0;
    }
    const std::string probe = m_folder + "/.write-probe";
    // O_EXCL fails on an existing file instead of opening it, so success means a new file was
    // created here.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        m_why = "the folder still takes new files";
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_mounted)
        ::umount2(m_folder.c_str(), MNT_DETACH);
    if (m_chmodded)
        ::chmod(m_folder.c_str(), 0755);
}
