#pragma once

#include "app/CmdTarget.h"

#include <QAbstractScrollArea>
#include <QPointer>

class CVkbbDoc;

// One pane of a report window: a view of the window's one report document. Every pane of
// the window's splitter is one of these, over the same document; each scrolls on its own.
class CVkbbView : public QAbstractScrollArea, public CVkCmdTarget {
    Q_OBJECT
public:
    explicit CVkbbView(CVkbbDoc* document, QWidget* parent = nullptr);
    ~CVkbbView() override;

    CVkbbDoc* GetDocument() const { return m_pDocument; }

    // The document's commands.
    bool OnCmdMsg(int id, CCmdUI* ui) override;

private:
    QPointer<CVkbbDoc> m_pDocument;
};
