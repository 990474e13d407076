#pragma once

#include <QString>
#include <cstdint>

// One window a module offers in its template list: the template number of its form, its
// window title (name), the text the list shows (title), whether it can only open existing
// data, the right needed, its picture, whether the operator may use it now, and whether it
// stands for a stored copy. Copies leave bPageSum out: the document sets its own from its
// form template.
class VkDocEntry {
public:
    VkDocEntry() = default;
    virtual ~VkDocEntry() = default;
    VkDocEntry(const VkDocEntry& other) { CopyFrom(other); }
    VkDocEntry& operator=(const VkDocEntry& other)
    {
        CopyFrom(other);
        return *this;
    }
    void CopyFrom(const VkDocEntry& other)
    {
        if (this == &other)
            return;
        nForm = other.nForm;
        strName = other.strName;
        strTitle = other.strTitle;
        bOpenOnly = other.bOpenOnly;
        strRight = other.strRight;
        nIconId = other.nIconId;
        bEnabled = other.bEnabled;
        bCopy = other.bCopy;
    }

    std::int32_t nForm = 0;
    std::int32_t bPageSum = 0;
    QString strName;
    QString strTitle;
    std::int32_t bOpenOnly = 0;
    QString strRight;
    std::int32_t nIconId = 0;
    std::int32_t bEnabled = 0;
    std::int32_t bCopy = 0;
};
