#pragma once

#include "ui/VkDlg.h"

class QFileSystemModel;
class QLineEdit;
class QTreeView;

// The folder browser (dialog 804 "文件夹浏览"): the folder is typed into edit 1013 or picked
// in the folder tree 1014; OK checks the name and offers to create a folder that does not
// exist. The tree shows the file system from its root, filling a folder's children when
// they are first needed.
class CVkFolderDlg : public CVkDlg {
    Q_OBJECT
public:
    // An empty start folder starts at the folder last confirmed in this run.
    explicit CVkFolderDlg(const QString& startFolder, QWidget* parent = nullptr);

    // The folder text after OK; it need not exist (the operator may have declined creating it).
    QString GetFolder() const { return m_strFolder; }
    QTreeView* GetTree() const { return m_pTree; }

    QString m_strFolder;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    void OnSelChanged();

    QLineEdit* m_pEdit = nullptr;
    QTreeView* m_pTree = nullptr;
    QFileSystemModel* m_pModel = nullptr;
    bool m_bFilling = false;
    bool m_bFollowStart = false;  // the start folder is kept in view while the tree fills
};
