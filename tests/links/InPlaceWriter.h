#pragma once
// A writer of the shared folder that is not Lumora's sender: it creates a file at its name and writes it in
// pieces, holding it open until it is done.

#include "tests/support/HeldFile.h"

class InPlaceWriter : public HeldFile {
public:
    explicit InPlaceWriter(const std::string &path) : HeldFile(path, O_WRONLY | O_CREAT | O_TRUNC) {}
};
