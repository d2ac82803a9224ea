/*
 * A small wrapper over libzip that reads one archive at a time. Open closes any earlier handle,
 * opens the file read-only with consistency checks and keeps the entry names in order. Extract
 * reads one entry by index into a string, capped at m_maxEntrySize, and records m_error and
 * m_tooLarge on failure. Close and the destructor discard the handle.
 */
#include "app/uZsolozsmaFormZip.h"

#include <zip.h>

tZipArchive::~tZipArchive()
{
    Close();
}

void tZipArchive::Close()
{
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
    m_names.clear();
}

bool tZipArchive::Open(const std::string &path)
{
    Close();
    int code = 0;
    m_zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_error = zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        // A missing name is kept as "" so that each position in m_names stays equal to the entry's
        // index.
        m_names.push_back(name ? name : "");
    }
    return true;
}

bool tZipArchive::Extract(int index, std::string &bytes)
{
    bytes.clear();
    // Reset on each call, so TooLarge() describes the last call only.
    m_tooLarge = false;
    if (!m_zip || index < 0 || size_t(index) >= m_names.size()) {
        m_error = "nincs ilyen bejegyzés";
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0) {
        m_error = zip_strerror(m_zip);
        return false;
    }
    // Refused before reading when the directory gives a size; the read loop still enforces the
    // limit.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(m_maxEntrySize)) {
        m_error = "a bejegyzés túl nagy";
        m_tooLarge = true;
        return false;
    }
    if (st.valid & ZIP_STAT_SIZE)
        bytes.reserve(size_t(st.size)); // within the limit, checked above
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        m_error = zip_strerror(m_zip);
        return false;
    }
    // The directory's size may lie; the limit holds for what really comes out.
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            m_error = zip_file_strerror(file);
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // For example, with a limit of 100 and 80 bytes held, a 30-byte chunk is refused.
        if (int64_t(bytes.size()) + got > m_maxEntrySize) {
            m_error = "a bejegyzés túl nagy";
            m_tooLarge = true;
            ok = false;
            break;
        }
        bytes.append(buffer, size_t(got));
    }
    zip_fclose(file);
    // No partial content is handed back after a failure.
    if (!ok)
        bytes.clear();
    return ok;
}
