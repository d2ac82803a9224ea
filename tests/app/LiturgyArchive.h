#pragma once
// A small yearly liturgy archive for tests: the index page of 5 April 2026 with its links, a morning prayer that
// decodes into slides and an evening page that does not; written with libzip. And slides as one text.

#include "store/uTxTar.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Writes the entries into a new ZIP archive at path.
inline void WriteZip(const std::string &path, const ZipEntries &entries)
{
    int code = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr) << path;
    for (const auto &[name, bytes] : entries) {
        zip_source_t *src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        ASSERT_NE(src, nullptr);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(z), 0) << path;
}

inline const char *kDayIndexPage =
    "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>2026. április 5.</title></head>\r\n"
    "<body><h2>Húsvétvasárnap</h2><ul>\r\n"
    "<li><a href=\"260405r.htm\">Reggeli dicséret</a></li>\r\n"
    "<li><a href=\"260405v.htm\">\r\nEsti dicséret\r\n</a></li>\r\n"
    "<li><a href=\"../index.htm\">Vissza</a></li>\r\n"
    "<li><a href=\"260405x.htm\"><b>Hiányzó óra</b></a></li>\r\n"
    "</ul></body></html>\r\n";

inline const char *kMorningPage =
    "<html><head><meta charset=\"utf-8\"></head><body>\r\n"
    "<div class=\"tts_heading\"><p>Reggeli dicséret</p></div>\r\n"
    "<div class=\"hymn\"><p class=\"first\">Krisztus feltámadt,</p><p class=\"last\">alleluja!</p></div>\r\n"
    "<div class=\"antiphon begin\"><span class=\"red\">1. ant.</span><p>Feltámadt az Úr</p></div>\r\n"
    "<div class=\"psalm\"><p>Isten, te vagy az én Istenem,</p><p>hajnal óta téged kereslek.</p></div>\r\n"
    "<p class=\"strong\">Könyörögjünk!</p>\r\n"
    "<p class=\"par\">Istenünk,\r\n\r\nte ma \\ egyszülött Fiad által</p>\r\n"
    "<p class=\"respF\">Ámen.</p>\r\n"
    "</body></html>\r\n";

inline const char *kEveningPage = "<html><body><p class=\"par\">Nincs fejléc</p></body></html>";

inline ZipEntries LiturgyEntries()
{
    return {{"hu/", ""},
            {"hu/260405.htm", kDayIndexPage},
            {"hu/260405r.htm", kMorningPage},
            {"hu/260405v.htm", kEveningPage},
            {"hu/260406.HTM", "<html><body><a href=\"260406r.htm\">Reggel</a></body></html>"},
            {"hu/260407.htm", "<body>nem az</body>"},
            {"hu/style.css", "p {}"}};
}

// The slides of the morning page as SlideText gives them.
inline const char *kMorningSlides =
    "Himnusz/1: Krisztus feltámadt,|alleluja!\n"
    "Zsoltár/Ant: Ant: Feltámadt az Úr\n"
    "Zsoltár/1: Isten, te vagy az én Istenem,|hajnal óta téged kereslek.\n"
    "Könyörgés: Könyörögjünk!|Istenünk, te ma \\\\ egyszülött Fiad által|F: Ámen.";

// The slides in one text: a line per slide, its name, ":" and its lines joined by "|".
inline std::string SlideText(const tLiterals &slides)
{
    std::string out;
    for (const auto &s : slides) {
        out += (out.empty() ? "" : "\n") + s->Name + ":";
        for (size_t i = 0; i < s->Lines.size(); ++i)
            out += (i ? "|" : " ") + std::string(s->Lines[i]);
    }
    return out;
}
