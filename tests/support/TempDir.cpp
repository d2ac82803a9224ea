/*
 * Paths are built under a QTemporaryDir. write creates missing parent folders and truncates the
 * file, and returns the path even when writing failed; read returns an empty string for a file it
 * cannot open.
 */
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempDir::TempDir() = default;

std::string TempDir::path(const std::string &name) const
{
    const QString base = m_dir.path();
    return (name.empty() ? base : base + "/" + QString::fromStdString(name)).toStdString();
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const
{
    const std::string full = path(name);
    QFileInfo info(QString::fromStdString(full));
    // For example, write("a/b/c.txt", ...) creates a/b first.
    QDir().mkpath(info.absolutePath());
    QFile f(QString::fromStdString(full));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return full;
}

std::string TempDir::read(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

bool TempDir::exists(const std::string &path)
{
    return QFileInfo::exists(QString::fromStdString(path));
}
