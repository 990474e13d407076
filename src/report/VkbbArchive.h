#pragma once

#include "admin/VkArchive.h"
#include "report/VkbbData.h"

#include <QString>
#include <cstdint>

class QIODevice;

// The primitives of report and sub-table files: the framework's archive (admin's
// CVkArchiveReader and CVkArchiveWriter, which the backup set reads and writes too) with
// pairs and rectangles of integers. A reader never reads past the end nor allocates for a
// length the bytes left cannot hold: it is then flagged damaged, and later reads give 0 or "".
class CVkbbArchiveReader : public CVkArchiveReader {
public:
    explicit CVkbbArchiveReader(QIODevice& device) : CVkArchiveReader(device) {}

    CVkbbPair ReadPair();
    CVkbbRect ReadRect();
};

class CVkbbArchiveWriter : public CVkArchiveWriter {
public:
    explicit CVkbbArchiveWriter(QIODevice& device) : CVkArchiveWriter(device) {}

    void WritePair(const CVkbbPair& pair);
    void WriteRect(const CVkbbRect& rect);
};
