#pragma once

#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <QList>
#include <QString>

class CVkDataCheckDlg;
class CVkEdit;
class QComboBox;

// The private clipboard format of check topics: the topic and its formula, one line each.
constexpr int CF_VKCHECKTOPIC = 537;
// The settings number under which the check topics are stored (CsN the topic number, CsNa
// the topic, CsVal the formula).
constexpr int CS_CHECKTOPICS = 9005;

// The check states a row shows as its image.
enum : int { CHECK_NOTRUN = 0, CHECK_ERROR = 1, CHECK_PASSED = 2, CHECK_FAILED = 3 };

// The topic list of dialog 797: one row per stored topic with its number, topic and
// formula, its image the topic's last check state.
class CVkCheckTopicList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CVkCheckTopicList(CVkDataCheckDlg* dialog);

    // Reads the topics again; each keeps the state its number had; with keepSelection the
    // selected topics stay selected.
    virtual void Refresh(bool keepSelection);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return CF_VKCHECKTOPIC; }
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override;
    void OnOpen() override;
    void OnNew() override;
    void OnModify() override;
    void OnDelete() override;
    void OnCopy() override;
    void OnPaste() override;

private:
    CVkDataCheckDlg* m_pDialog;
};

// Dialog 797 "数据关系检测...": keeps the check topics and checks them for a month. OK
// ("&S.检测") checks the selected topics (all when none is selected) and stays open.
class CVkDataCheckDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkDataCheckDlg(QWidget* parent = nullptr);

    CVkCheckTopicList* GetList() const { return m_pList; }
    QComboBox* GetMonthCombo() const { return m_pMonth; }
    void EnableControls(bool enable);
    // Button 1069: the shared variable table in the variable table dialog, saved when changed.
    void OnEditVariables();

    // Per listed row: its check state and the topic number it had at the last refresh.
    QList<int> m_states;
    QList<int> m_topicNumbers;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    // Runs the check; always false, so the dialog stays open.
    bool ValidateInput() override;

private:
    CVkCheckTopicList* m_pList;
    QComboBox* m_pMonth;
};

// Dialog 798 "数据检测主题": adds a topic or modifies one (its number, topic and formula).
// OK stores the topic; a number already in use is refused.
class CVkCheckTopicDlg : public CVkPosDlg {
    Q_OBJECT
public:
    CVkCheckTopicDlg(bool adding, int number, QWidget* parent = nullptr);

    QString m_strNumber;
    QString m_strTopic;
    QString m_strFormula;
    bool m_bAdding;
    int m_nOldNumber;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    CVkEdit* m_pNumber;
    CVkEdit* m_pTopic;
    CVkEdit* m_pFormula;
};
