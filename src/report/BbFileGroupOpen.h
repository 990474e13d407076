#pragma once

#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <QList>
#include <QStringList>

class JetDb;
class QComboBox;
class QHBoxLayout;

// The values of one key of a group's format (FMT3), several selectable; the column is
// headed by the key's name. Only selecting, finding and printing are offered.
class CBbGroupValueList : public CVkListCtrl {
    Q_OBJECT
public:
    CBbGroupValueList(int format, int key, const QString& keyName, JetDb& db, QWidget* parent = nullptr);

    void Fill();
    // The texts of the selected values, in the list's order.
    QStringList SelectedValues() const;

    bool IsCommandAllowed(int command) override;
    void CollectIcons(QList<int>& iconIds) override { iconIds = {622}; }

    int m_nFormat;
    int m_nKey;
    QString m_strKeyName;

private:
    JetDb& m_db;
};

// One key of a group's format and the values chosen for it.
struct CBbKeyChoice {
    int key = 0;
    QStringList values;
};

// Dialog 841 "打开": a report file group and, per key of its format, the values to open;
// after IDOK m_arPaths holds one path per combination, in order.
class CBbGroupOpenDlg : public CVkDlg {
    Q_OBJECT
public:
    CBbGroupOpenDlg(JetDb& db, QWidget* parent = nullptr);

    // The group's path format with each key's placeholder "<key>" replaced by each of its
    // values in turn, keys in order; keys whose placeholder does not occur are ignored.
    // Empty when a key in use has no value.
    static QStringList ExpandPaths(const QString& pathFormat, const QList<CBbKeyChoice>& choices);

    // Shows the key lists of the group at that combo index.
    void BuildKeyLists(int index);
    QComboBox* GetGroupCombo() const { return m_pGroups; }
    const QList<CBbGroupValueList*>& GetKeyLists() const { return m_lists; }
    // The row the key lists share, each with its weight as stretch factor.
    QHBoxLayout* GetListRow() const { return m_pListRow; }

    struct Group {
        int number = 0;
        int format = 0;
        QString name;
        QString pathFormat;
    };
    QList<Group> m_groups;
    QStringList m_arPaths;

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;

private:
    JetDb& m_db;
    QComboBox* m_pGroups = nullptr;
    QHBoxLayout* m_pListRow = nullptr;
    QList<CBbGroupValueList*> m_lists;
};
