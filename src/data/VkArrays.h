#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

// A list of texts used as a value: one grid row, copied when rows are appended or inserted.
class CVkStringArray : public QStringList {
public:
    using QStringList::QStringList;
    CVkStringArray() = default;
    CVkStringArray(const QStringList& other) : QStringList(other) {}
    virtual ~CVkStringArray() = default;
    CVkStringArray(const CVkStringArray&) = default;
    CVkStringArray& operator=(const CVkStringArray&) = default;

    // 1 when both hold the same number of texts and each pair is equal (case counts).
    int Compare(const CVkStringArray& other) const { return *this == other ? 1 : 0; }
    // Every text becomes empty; the count stays.
    void ClearAll()
    {
        for (QString& text : *this)
            text.clear();
    }
};

// Pairs of integers whose meaning belongs to the grid views; copied by value.
class CVkPairArray {
public:
    using Pair = std::pair<std::int32_t, std::int32_t>;

    CVkPairArray() = default;
    CVkPairArray(const CVkPairArray&) = default;
    CVkPairArray& operator=(const CVkPairArray&) = default;
    virtual ~CVkPairArray() = default;

    void Copy(const CVkPairArray& other) { m_pairs = other.m_pairs; }

    QList<Pair> m_pairs;
};
