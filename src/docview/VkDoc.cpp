/*
 * Keeps one open document of the grid views: the layout it is shown by, its rows, and the texts of
 * its head and tail fields. InitDocument binds the template and reads the stored conditions,
 * BuildGrid then turns the template into column and field tables and leaves the rows empty, and
 * the frame hooks put rows into that frame. Rows and their state strings are two parallel lists,
 * so code that adds or drops a row does it in both. Formulas run over loaded rows before the
 * numbers are scaled, because the scaling overwrites the cells. Views are held by weak pointers
 * and reached through a hook interface, and saving, closing and relaying the layout go through
 * virtual methods that derived documents override.
 */
#include "docview/VkDoc.h"

#include "app/VkApp.h"
#include "app/VkChildFrm.h"
#include "app/VkDataType.h"
#include "app/VkMainFrm.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "data/TextUtil.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDocEntry.h"
#include "docview/VkDocTemplate.h"
#include "docview/VkTemplateList.h"
#include "formula/CaculateChild.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"

#include <QDir>
#include <QHash>
#include <QMdiArea>
#include <QStatusBar>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace {

// First key of the conditions list in the settings database. InitDocument reads with the value
// StoreConditions writes with; if the two differed, a stored list would not be found again.
constexpr int kConditionCs = 9000;

// The value a "#c" variable takes from a cell: numbers without their separators, texts quoted.
QString VariableFormula(const QString& cell, bool number)
{
    // "1,234.50" in a number column becomes 1234.50, while a text cell AB becomes "AB" with its
    // quotes, so that the evaluator reads it as a literal.
    return number ? ReplaceAll(cell, QStringLiteral(","), QString()) : u'"' + cell + u'"';
}

// Counts ASCII digits at the start of the text and stops at the first other character: "12+#c3"
// gives 2, "+3" gives 0. ReplaceColumnReferences finds the end of a column range with it.
int LeadingDigits(const QString& text)
{
    int n = 0;
    while (n < text.size() && text[n] >= u'0' && text[n] <= u'9')
        ++n;
    return n;
}

// The module's name, where another module's pane offers an entry of the same name (账户表 and
// 利息计算表 are in both ledgers): the window's title then tells which ledger it is of.
QString SharedEntryModuleLabel(const CVkDoc& doc)
{
    CVkApp* app = GetVkApp();
    // An empty result means that the title gets no suffix; that covers a missing application, an
    // unnamed entry and an unknown module alike.
    if (!app || doc.m_entry.strName.isEmpty())
        return QString();
    const CVkDataType* own = FindDataType(doc.m_nModule);
    if (!own)
        return QString();
    for (const auto& t : app->GetDocTemplates()) {
        auto* other = dynamic_cast<const CVkDocTemplate*>(t.get());
        const CVkDataType* module = other ? FindDataType(other->m_nModule) : nullptr;
        // Modules are told apart by label, so a template of the document's own module, or of
        // another one with the same label, is no reason for a suffix.
        if (!module || module->GetLabel() == own->GetLabel())
            continue;
        for (const VkDocEntry& entry : other->m_entries)
            if (entry.strName == doc.m_entry.strName)
                return own->GetLabel();
    }
    return QString();
}

}  // namespace

CVkDoc::CVkDoc() = default;

CVkDoc::~CVkDoc() = default;

// ---------------------------------------------------------------- framework overrides

void CVkDoc::SetTitle(const QString&)
{
    // The title passed in is ignored; the name of the document's entry is what the window shows.
    const QString& name = m_entry.strName;
    const QByteArray bytes = ToGb18030(name);
    // Length is measured in GB18030 bytes, where a common Chinese character takes two. Fifteen of
    // them make 30 bytes and stay whole; sixteen make 32 and are cut to 28 bytes, fourteen
    // characters, before the dots.
    if (bytes.size() <= 30) {
        m_strTitle = name;
    } else {
        // A cut at a fixed byte count can fall inside a character when the name mixes letters and
        // Chinese, so a broken end is dropped before decoding.
        m_strTitle = FromGb18030(DropBrokenTrailingByte(bytes.left(28))) + QStringLiteral("...");
    }
    // The module label and the detail are added after the cut, so they stay readable behind a
    // shortened name and do not count against its limit.
    if (const QString module = SharedEntryModuleLabel(*this); !module.isEmpty())
        m_strTitle += QStringLiteral("（%1）").arg(module);
    if (const QString detail = GetTitleDetail(); !detail.isEmpty())
        m_strTitle += u' ' + detail;
    if (m_pFrame)
        m_pFrame->setWindowTitle(m_strTitle);
}

bool CVkDoc::OnNewDocument()
{
    m_bModified = false;
    return true;
}

void CVkDoc::StoreConditions()
{
    JetDb* settings = GetSettingsDatabase();
    // Without a template or an open settings database there is nothing to store from or into, and
    // closing goes on without a message.
    if (!m_pDocTemplate || !settings || !settings->IsOpen())
        return;
    CSysCsTab table(settings);
    // A window closes from its frame's button as well as by command: the list is stored here,
    // with 重试 for a file another operator holds.
    try {
        RunRetryingBusyFile(
            [&] {
                // Deleting and saving share one transaction, so a save that fails does not leave
                // the old list deleted. It is opened inside the lambda, which gives each retry a
                // transaction of its own.
                JetTransaction trans(*settings);
                table.DeleteNumberedList(kConditionCs, m_nFlag, ConditionsForm(), settings);
                table.SaveNumberedList(kConditionCs, m_nFlag, ConditionsForm(), m_pDocTemplate->m_conditions, settings);
                trans.commit();
            },
            m_pFrame);
    } catch (const JetError& error) {
        // The stored list stays as it was; the window closes all the same.
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
}

void CVkDoc::OnCloseDocument()
{
    // Set before the pane is refreshed and the window torn down, so that code called from here can
    // tell the document is on its way out.
    m_bClosing = true;
    StoreConditions();
    if (m_nModule != 0)
        if (CVkDataType* module = FindDataType(m_nModule)) {
            // The list is rebuilt; the entry selected before stays selected.
            auto* list = qobject_cast<CVkTemplateList*>(module->GetPane());
            // Read before RefreshPane, since rebuilding the list loses the selection. -1 stands
            // for a pane that is not a template list.
            const int selected = list ? GetFirstSelectedItem(*list) : -1;
            module->RefreshPane();
            if (list && selected >= 0)
                list->SelectRow(selected);
        }

    // With no frame there is no parent to delete the document. deleteLater waits for the event
    // loop, so callers still on the stack can finish with the object.
    if (m_pFrame)
        CloseDocumentWindow(m_pFrame);  // the document is the frame's child and goes with it
    else
        deleteLater();
}

// True means that the window may close: the document is read-only, nothing has changed, the
// operator answered no, or the save succeeded. Cancel and a failed save both give false, and
// OnFileClose then leaves the window open.
bool CVkDoc::SaveModified()
{
    if (UpdateReadOnly())
        return true;
    QString prompt;
    if (!IsDataModified(prompt))
        return true;
    // IsDataModified may supply its own question; an empty one falls back to the general wording.
    if (prompt.isEmpty())
        prompt = QStringLiteral("当前文档已发生了变化，存盘吗？");
    switch (VkMessageBox(prompt, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL: return false;
    case IDYES: return DoFileSave();
    default: return true;
    }
}

bool CVkDoc::DoFileSave()
{
    return SaveAndShow(false);
}

// The one path for both save commands: the old sign is cleared, SaveData stores, and only a
// success resets the changed marks and shows a new sign. After a failure the marks stay, so the
// edits still count as unsaved.
bool CVkDoc::SaveAndShow(bool saveAs)
{
    // The last save's sign goes before the save can show a refusal: the two never stand together.
    ClearSavedSign();
    // Emptied after ClearSavedSign, which needs the previous outcome to recognise its text in the
    // status bar. Whatever SaveData puts here replaces the standard sign.
    m_strSaveOutcome.clear();
    if (!SaveData(saveAs))
        return false;
    // Saved under a new name, the window holds what is stored as much as after a plain save.
    m_bModified = false;
    // A view may already be gone or may not implement the hook; both give null in the cast and are
    // skipped.
    for (const QPointer<QWidget>& view : m_views)
        if (auto* hook = dynamic_cast<CVkDocViewHook*>(view.data()))
            hook->SetChangedMark(false);
    ShowSavedSign();
    return true;
}

// ClearSavedSign recognises this text by its opening words, so the two must be changed together.
QString SavedSignText()
{
    return QStringLiteral("存盘成功！ %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void CVkDoc::ShowSavedSign()
{
    // The info box that hears of a save is hidden by default: the window's status bar says it
    // too, with the time, so a second save shows a change as well.
    const QString text = m_strSaveOutcome.isEmpty() ? SavedSignText() : m_strSaveOutcome;
    auto* frame = qobject_cast<CFormChildFrm*>(m_pFrame.data());
    QStatusBar* bar = frame ? frame->GetFrameStatusBar() : nullptr;
    // A hidden status bar would swallow the message, so the main frame's bar is used when the
    // window has none or does not show it.
    if (bar && bar->isVisible()) {
        bar->showMessage(text);
        return;
    }
    CVkApp* app = GetVkApp();
    if (app && app->GetMainFrame())
        app->GetMainFrame()->statusBar()->showMessage(text);
}

void CVkDoc::ClearSavedSign()
{
    // Clears a bar only if it shows a save sign, either the standard one or the last outcome text,
    // so that messages from elsewhere stay. Both bars are tried because ShowSavedSign may have
    // used either.
    const auto clear = [this](QStatusBar* bar) {
        if (bar && (bar->currentMessage().startsWith(QStringLiteral("存盘成功！")) ||
                    (!m_strSaveOutcome.isEmpty() && bar->currentMessage() == m_strSaveOutcome)))
            bar->clearMessage();
    };
    if (auto* frame = qobject_cast<CFormChildFrm*>(m_pFrame.data()))
        clear(frame->GetFrameStatusBar());
    if (CVkApp* app = GetVkApp(); app && app->GetMainFrame())
        clear(app->GetMainFrame()->statusBar());
}

// Expects the row numbers in ascending order. A view that answers true has dropped the rows
// itself, and the document's lists are then left alone.
void CVkDoc::DropRows(const QList<int>& rows)
{
    for (QWidget* view : GetViews())
        if (auto* hook = dynamic_cast<CVkDocViewHook*>(view))
            if (hook->DropRows(rows))
                return;
    // Going from the end keeps the smaller numbers valid: for rows 2 and 5, removing 2 first would
    // turn the old row 6 into row 5 and drop the wrong one.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (*it >= 0 && *it < m_rows.size()) {
            m_rows.removeAt(*it);
            m_rowStates.removeAt(*it);
        }
    // The grid keeps at least one row, so that there is a cell to stand on.
    if (m_rows.isEmpty())
        AppendEmptyRow();
}

// Builds a message from the given heading and at most five fault texts, and moves the cursor to
// the first fault. Seven faults give the heading, five texts and "等7行": the number is the total,
// not the remainder.
QString CVkDoc::RowFaultsMessage(const QString& head)
{
    constexpr int kNamed = 5;
    QStringList lines{head};
    for (int i = 0; i < m_rowFaults.size() && i < kNamed; ++i)
        lines << m_rowFaults[i].text;
    if (m_rowFaults.size() > kNamed)
        lines << QStringLiteral("等%1行").arg(m_rowFaults.size());
    if (!m_rowFaults.isEmpty())
        for (QWidget* view : GetViews())
            if (auto* hook = dynamic_cast<CVkDocViewHook*>(view)) {
                // The first view that implements the hook takes the cursor; the loop ends there,
                // so other views stay where they are.
                hook->GoToCell(m_rowFaults.first().row, m_rowFaults.first().column);
                break;
            }
    return lines.join(u'\n');
}

// ---------------------------------------------------------------- hooks

void CVkDoc::InitDocument()
{
    // Set before Bind, which takes the database; BuildGrid later binds again with the same pointer
    // and also writes through it.
    m_pDatabase = GetYearDatabase();
    m_template.Bind(m_pDatabase, m_nFlag, m_entry.nForm);
    // Zeroed before OnInitDocument, where a derived document can ask for extra cells. MakeEmptyRow
    // adds that many behind the data columns of a row.
    m_nExtraCells = 0;
    // A retried opening keeps what its query was answered with (OpenHandlingEngineErrors). The
    // list is replaced only once read whole, so a read that fails leaves it as it was.
    if (m_pDocTemplate && !m_pDocTemplate->m_bRetryingOpen) {
        QStringList stored;
        if (JetDb* settings = GetSettingsDatabase(); settings && settings->IsOpen())
            CSysCsTab(settings).GetNumberedList(kConditionCs, m_nFlag, ConditionsForm(), stored, settings);
        // If the settings database is not open, this empties the conditions instead of keeping
        // those of an earlier opening.
        m_pDocTemplate->m_conditions = stored;
    }
    // Called last, so an override finds the database, the bound template and the conditions in
    // place; the column tables do not exist until BuildGrid runs.
    OnInitDocument();
}

void CVkDoc::OnInitDocument() {}

void CVkDoc::BuildGrid()
{
    // The first pass over a number without a stored layout makes the defaults and keeps them
    // (below); the second reads them back as every later opening will, so that the first
    // opening shows what the later ones show.
    for (int pass = 0;; ++pass) {
        m_template.Bind(m_pDatabase, m_nFlag, m_entry.nForm);
        // The tables below are filled by appending, so anything left from the first pass or from
        // an earlier layout would appear twice. The rows go too, as their cells are laid out by
        // the old columns; ReloadLayout copies them beforehand.
        m_headFields.clear();
        m_tailFields.clear();
        m_headTexts.clear();
        m_tailTexts.clear();
        m_headStates.clear();
        m_tailStates.clear();
        m_nDataCols = 0;
        m_dataWidths.clear();
        m_dataColumnIndex.clear();
        m_columns.clear();
        m_rows.clear();
        m_rowStates.clear();

        // Three sources in order of preference: the stored layout, one remembered in memory by a
        // read-only window, and the defaults. The second is looked up only if the first is
        // missing.
        const bool stored = m_template.LoadHead() != 0;
        const bool remembered =
            !stored && CFormTemplate::FindUnstored(m_pDatabase, m_nFlag, m_entry.nForm, m_template);
        if (stored) {
            m_template.LoadFormulas();
            m_template.LoadTopWords();
            m_template.LoadHeadNotes();
        }
        if (stored || remembered) {
            m_entry.bPageSum = m_template.bPageSum;
            // Which columns are shown is settled again even for a kept layout, because BindColumn
            // may answer differently than when it was kept.
            FixStoredColumns(m_template);
        } else {
            m_template.m_formulas.clear();
            m_template.m_topWords.clear();
            m_template.m_headNotes.clear();
            GetDefaultTitle(m_template);
            GetDefaultColumns(m_template);
            GetDefaultNotes(m_template);
        }
        // Runs for all three sources and before the shown columns are counted, so an override can
        // still add, drop or hide columns here.
        OnTemplateReady(m_template);
        // Without columns the method ends here: OnColumnsMapped is not called and the column and
        // field tables stay empty.
        if (m_template.m_formulas.isEmpty())
            return;

        for (int i = 0; i < m_template.m_formulas.size(); ++i) {
            const CFormFormula& f = m_template.m_formulas[i];
            // nType holds a field code plus 100 when the column is shown: 103 is the shown column
            // of code 3, and 3 is the same column hidden.
            if (f.nType >= 100) {
                // nFact packs two widths: 1520 gives a display width of 15 here and an edit width
                // of 20 further down.
                m_dataWidths.append(f.nFact / 100);
                // Maps a data column, counted over shown columns, to its place among all the
                // template's columns. Rows are indexed by the first, m_columns by the second.
                m_dataColumnIndex.append(i);
                ++m_nDataCols;
            }
        }
        if (stored || remembered)
            break;
        // Made after the hooks have run, since each shown column gets one block and the hooks can
        // still change which are shown.
        MakeDefaultHeaderBlocks(m_template);
        if (pass > 0)
            break;  // what was kept is always found again; the defaults stand if not
        if (IsReadOnly()) {
            // A window that only shows figures writes nothing, not even its first layout: a
            // look at the books would otherwise wait on another operator's save. Only a
            // change the operator makes to the layout stores it (the property sheet).
            CFormTemplate::RememberUnstored(m_template);
        } else {
            // The four parts are stored together, so a failure cannot leave a layout with columns
            // but no head words or notes.
            JetTransaction trans(*m_pDatabase);
            m_template.InsertListRow();
            m_template.SaveFormulas();
            m_template.SaveTopWords();
            m_template.SaveHeadNotes();
            trans.commit();
        }
    }
    // At this point the data columns are mapped but m_columns is still empty, so an override can
    // look up positions by field code but not a column's type or formula.
    OnColumnsMapped(m_template);

    // m_columns covers hidden columns as well, so that a formula can refer to them by "@NN".
    const int count = int(m_template.m_formulas.size());
    m_columns.resize(count);
    for (int i = 0; i < count; ++i) {
        const CFormFormula& f = m_template.m_formulas[i];
        CVkDocColumn& c = m_columns[i];
        QString name;
        f.ParseFormat(name, c.type, c.align, c.kind, c.formula, c.scale, c.total);
        c.editWidth = f.nFact % 100;
        c.maxDecimals = f.nMore;
        c.minDecimals = f.nLess;
    }
    // "@NN" stands for the formula of column NN; a formula copied in may itself be expanded
    // by a later column.
    for (int i = 0; i < count; ++i) {
        if (m_columns[i].type == u"0")
            continue;
        QString ref;
        // NN counts all columns from 1, hidden ones included, unlike "#cN", which counts data
        // columns. With #c1*#c2 in column 3, "@03+1" in column 5 becomes "#c1*#c2+1".
        IntToFixedWidth(i + 1, ref, 2, true);
        ref.prepend(u'@');
        for (int j = 0; j < count; ++j) {
            if (j == i || m_columns[j].type == u"0")
                continue;
            m_columns[j].formula = ReplaceAll(m_columns[j].formula, ref, m_columns[i].formula);
        }
    }

    // Collects the input fields of one side, 1 for the tail and 0 for the head. A field is kept as
    // its index in m_headNotes, and its text and its state character '0' are appended with it, so
    // one row and position address all three.
    const auto buildSide = [this](int side, QList<QList<int>>& fields, QList<QStringList>& texts,
                                  QStringList& states) {
        const int rows = m_template.GetNoteRowCount(side, 1);
        fields.resize(rows);
        texts.resize(rows);
        states.resize(rows);
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < m_template.m_headNotes.size(); ++k) {
                const CFormHeadNote& n = m_template.m_headNotes[k];
                // Only notes with bIsSystem set become fields. Within a row they stand in the
                // order of m_headNotes, which is the position FindNoteField reports.
                if (n.bIsTail == side && n.nRow == r && n.bIsSystem) {
                    fields[r].append(k);
                    texts[r].append(QString());
                    states[r].append(u'0');
                }
            }
    };
    buildSide(1, m_tailFields, m_tailTexts, m_tailStates);
    buildSide(0, m_headFields, m_headTexts, m_headStates);
}

void CVkDoc::GetDefaultTitle(CFormTemplate&) {}

// BuildGrid empties the column list before it asks for defaults, so unless an override adds
// columns the new layout has none.
void CVkDoc::GetDefaultColumns(CFormTemplate& form) { FixStoredColumns(form); }

void CVkDoc::OnTemplateReady(CFormTemplate&) {}

// Asks BindColumn about each column with a field code and shows or hides it by the answer, then
// makes sure, where it can, that a column is left to show.
void CVkDoc::FixStoredColumns(CFormTemplate& form)
{
    int shown = 0;
    // 2 means no opinion. It is also what columns with code 0 keep, as they are bound to no field
    // and never asked about.
    QList<int> answers(form.m_formulas.size(), 2);
    for (int i = 0; i < form.m_formulas.size(); ++i) {
        CFormFormula& f = form.m_formulas[i];
        const int code = f.nType % 100;
        if (code != 0) {
            answers[i] = BindColumn(form, i);
            // Answer 1 shows the column and 0 hides it, so code 3 becomes 103 or 3; another answer
            // leaves nType as it was stored.
            if (answers[i] == 1)
                f.nType = code + 100;
            else if (answers[i] == 0)
                f.nType = code;
        }
        if (f.nType >= 100)
            ++shown;
    }
    if (shown > 0)
        return;
    // Nothing is shown, so the first column that BindColumn did not hide on purpose is turned on.
    // If every column was answered with 0, the layout stays without a shown one.
    for (int i = 0; i < form.m_formulas.size(); ++i) {
        CFormFormula& f = form.m_formulas[i];
        if (f.nType % 100 == 0 || answers[i] == 2) {
            f.nType = f.nType % 100 + 100;
            return;
        }
    }
}

// Leaves each column as stored; overrides return 1 to show it and 0 to hide it.
int CVkDoc::BindColumn(CFormTemplate&, int) { return 2; }

void CVkDoc::GetDefaultNotes(CFormTemplate&) {}

// Read-only unless a derived document says otherwise. With this answer the save commands are
// greyed, closing asks nothing, and BuildGrid does not write a default layout.
bool CVkDoc::IsReadOnly() { return true; }

bool CVkDoc::OpenWithParams(QStringList) { return false; }

bool CVkDoc::QueryBeforeLoad(bool) { return true; }

// Needs the columns from BuildGrid, since the width of the empty row is taken from them.
void CVkDoc::OnNewFrame() { AppendEmptyRow(); }

void CVkDoc::OnOpenFrame() {}

QString CVkDoc::ReplaceColumnReferences(QString f)
{
    // Each turn rewrites one range as a sum in brackets: "#c2:4*2" becomes "(#c2+#c3+#c4)*2". The
    // result holds no colon, so the next search finds the following range and the loop comes to an
    // end.
    for (;;) {
        const qsizetype colon = f.indexOf(u':');
        if (colon < 0)
            break;
        const QString before = f.left(colon);
        const QString after = f.mid(colon + 1);
        const qsizetype hash = before.lastIndexOf(u'#');
        // The first colon that does not follow a "#c" reference ends the work, and the rest of the
        // formula stays as written. A pass number in front must therefore be taken off before the
        // call.
        if (hash < 0 || before.lastIndexOf(u'c') != hash + 1 || before.size() < 3 || after.isEmpty())
            break;
        const int digits = LeadingDigits(after);
        QString range = QStringLiteral("(#c");
        if (digits > 0) {
            int first = ScanDecimalInt(QStringView(before).mid(hash + 2));
            int last = ScanDecimalInt(QStringView(after).left(digits));
            // A range written backwards gives the same sum: "#c4:2" is read as 2 to 4.
            if (first > last)
                std::swap(first, last);
            for (int n = first; n < last; ++n)
                range += QString::number(n) + QStringLiteral("+#c");
            range += QString::number(last);
        }
        range += u')';
        f = f.left(hash) + range + after.mid(digits);
    }
    return f;
}

// Gathers the formulas of the computed data columns, prepares them and sets up the evaluator. The
// two output lists are parallel and in ascending pass order. False means there is nothing to
// compute, or a formula was refused and the operator has been told; the caller then skips the
// evaluation.
bool CVkDoc::CompileFormulas(CCaculateChild& evaluator, QList<int>& columns, QStringList& formulas)
{
    for (int i = 0; i < m_nDataCols; ++i) {
        const CVkDocColumn& c = GetDataColumn(i);
        // Kind 2 marks a column whose cells are computed from its formula; the others keep what
        // was loaded or typed.
        if (c.kind == 2) {
            columns.append(i);
            formulas.append(c.formula);
        }
    }
    if (columns.isEmpty() || m_rows.isEmpty())
        return false;
    QList<int> passes;
    for (QString& formula : formulas) {
        // A failed strip leaves the formula as the strips before it made it.
        if (!evaluator.StripFormulaComments(formula)) {
            VkMessageBox(QStringLiteral("栏公式：“") + formula + QStringLiteral("”出错！"), MB_OK);
            return false;
        }
        // The pass number is taken off first because its colon would stop ReplaceColumnReferences.
        // A non-zero one is put back afterwards, as EvalRowFormulas reads it from the formula
        // again.
        const int pass = evaluator.TakeFormulaPass(formula);
        formula = ReplaceColumnReferences(formula);
        if (pass != 0)
            formula = QString::number(pass) + u':' + formula;
        passes.append(pass);
    }
    // The three lists are swapped together so that a formula keeps its column and its pass: passes
    // 2, 0, 1 end as 0, 1, 2 with their partners moved along.
    for (int j = 0; j < passes.size(); ++j)
        for (int k = j + 1; k < passes.size(); ++k)
            if (passes[k] < passes[j]) {
                passes.swapItemsAt(j, k);
                columns.swapItemsAt(j, k);
                formulas.swapItemsAt(j, k);
            }
    // One variable for each data column, named from 1: "#c1" is cell 0 of a row. They start empty,
    // and EvalRowFormulas finds them again by this name. Type 4 is given to numbers and 5 to
    // texts.
    for (int i = 0; i < m_nDataCols; ++i)
        evaluator.m_varTab.vars.append(CVkVar(QStringLiteral("#c%1").arg(i + 1), QString(),
                                              IsNumberType(GetDataColumn(i).type) ? 4 : 5, QString()));
    evaluator.m_pQueryDb = m_pDatabase;
    evaluator.Prepare();
    evaluator.m_bComments = true;
    evaluator.m_bPassFilter = true;
    evaluator.m_nFormulaPass = 0;
    return true;
}

// Computes one row in place. The evaluator and both lists must come from CompileFormulas; a row
// number out of range is ignored.
void CVkDoc::EvalRowFormulas(CCaculateChild& evaluator, const QList<int>& columns, const QStringList& formulas,
                             int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    QStringList& cells = m_rows[row];
    const auto setVariable = [&](int column) {
        const QString name = QStringLiteral("#c%1").arg(column + 1);
        for (CVkVar& var : evaluator.m_varTab.vars)
            if (var.strName == name) {
                var.strFormula = VariableFormula(cells[column], IsNumberType(GetDataColumn(column).type));
                return;
            }
    };
    // Reloads every column's variable, since the evaluator still holds the values of the row
    // computed before.
    for (int i = 0; i < m_nDataCols; ++i)
        setVariable(i);

    // Pass 0 first, then each later pass in order, so a later pass sees what earlier ones stored.
    QList<int> passes{0};
    for (const QString& formula : formulas) {
        QString copy = formula;
        const int pass = evaluator.TakeFormulaPass(copy);
        if (!passes.contains(pass))
            passes.append(pass);
    }
    std::sort(passes.begin(), passes.end());
    // All formulas are evaluated in each pass, and a result is kept only when the evaluator's
    // m_nFormulaPass matches the pass under way.
    for (int pass : passes) {
        evaluator.m_nPass = pass;
        evaluator.m_nFormulaPass = 0;
        for (int k = 0; k < formulas.size() && k < columns.size(); ++k) {
            QString result;
            int type = 4;
            // A formula that cannot be evaluated empties its cell instead of leaving an old figure
            // there that looks computed.
            if (!evaluator.Evaluate(result, type, formulas[k]))
                result.clear();
            if (evaluator.m_nFormulaPass != pass)
                continue;
            cells[columns[k]] = result;
            // Makes the new value visible to the formulas that follow: with 2 and 5 in the first
            // two cells, #c1*#c2 stores 10 in the third, and a later #c3+1 then gives 11.
            setVariable(columns[k]);
        }
    }
    evaluator.m_nPass = 0;
}

void CVkDoc::EvalAllRows()
{
    CCaculateChild evaluator;
    QList<int> columns;
    QStringList formulas;
    // The formulas are compiled once and the evaluator is reused for all rows, which works because
    // each row sets its variables anew.
    if (!CompileFormulas(evaluator, columns, formulas))
        return;
    for (int r = 0; r < m_rows.size(); ++r)
        EvalRowFormulas(evaluator, columns, formulas, r);
}

// Scales the number columns in place and returns the number of all data columns, or 0 without
// rows. Call it once for each load and after EvalAllRows: a second call would scale again, and the
// formulas expect unscaled figures.
int CVkDoc::FormatNumberColumns()
{
    if (m_rows.isEmpty())
        return 0;
    for (int i = 0; i < m_nDataCols; ++i) {
        const CVkDocColumn& c = GetDataColumn(i);
        if (!IsNumberType(c.type))
            continue;
        const double factor = std::pow(10.0, c.scale);
        for (QStringList& row : m_rows) {
            // With a scale of 2, "1,234.5" is read as 1234.5 and becomes 123450. Separators are
            // removed before scanning and again after formatting, so the cells hold plain figures.
            const double value = ScanDecimalDouble(ReplaceAll(row[i], QStringLiteral(","), QString())) * factor;
            row[i] = ReplaceAll(FormatNumber(value, 0, 0, c.maxDecimals), QStringLiteral(","), QString());
        }
    }
    return m_nDataCols;
}

// The cells cover data columns and extra cells, the state string data columns alone: 5 columns and
// 2 extra cells give 7 cells and "00000".
int CVkDoc::MakeEmptyRow(QStringList& row, QString& state)
{
    row = QStringList(m_nDataCols + m_nExtraCells, QString());
    state = QString(m_nDataCols, u'0');
    return m_nDataCols;
}

void CVkDoc::AppendEmptyRow()
{
    QStringList row;
    QString state;
    MakeEmptyRow(row, state);
    m_rows.append(row);
    m_rowStates.append(state);
}

void CVkDoc::OnNoteField(int, QString&, void*) {}

void CVkDoc::MakeDefaultHeaderBlocks(CFormTemplate& form)
{
    if (form.m_formulas.isEmpty())
        return;
    // Replaces the head words rather than adding to them; a template without columns returns above
    // and keeps what it has.
    form.m_topWords.clear();
    // Counts shown columns from 1, so a hidden column leaves no gap between the blocks.
    int k = 0;
    for (const CFormFormula& f : form.m_formulas) {
        if (f.nType < 100)
            continue;
        ++k;
        CFormTopWord block;
        // The block stands over one column from the first head line to the last, nTopNum, and its
        // words are the part of the definition before the first slash.
        block.Set(k, 1, k, form.nTopNum, f.sFormula.section(u'/', 0, 0));
        form.m_topWords.append(block);
    }
}

void CVkDoc::OnColumnsMapped(CFormTemplate&) {}

// Adds blocks to those already there, one for each code whose column is shown; codes of hidden or
// absent columns are skipped.
void CVkDoc::AddHeaderBlocks(CFormTemplate& form, std::initializer_list<int> codes)
{
    for (int code : codes) {
        // Two indexes are needed: with nType values 101, 2 and 103, code 3 is the second shown
        // column, position 1, but its definition stands at index 2.
        const int position = GetDataColumnIndex(code, &form);
        const int column = GetColumnIndex(code, &form);
        if (position < 0 || column < 0)
            continue;
        CFormTopWord block;
        block.Set(position + 1, 1, position + 1, form.nTopNum, form.m_formulas[column].sFormula.section(u'/', 0, 0));
        form.m_topWords.append(block);
    }
}

// Nothing to store at this level, which counts as success; an override returns false to keep the
// document marked as changed.
bool CVkDoc::SaveData(bool) { return true; }

bool CVkDoc::IsDataModified(QString& prompt)
{
    prompt.clear();
    return false;
}

bool CVkDoc::HasPropertySheet() { return true; }

void CVkDoc::GetCellText(int row, int column, const QString& region, QString& text, QString& type, int& width,
                         int& decimals)
{
    if (region == u"TEXT") {
        // value() gives an empty text for a row or column out of range. For an extra cell the text
        // is returned, but type, width and decimals keep what the caller put in them.
        text = m_rows.value(row).value(column);
        if (column >= 0 && column < m_nDataCols) {
            const CVkDocColumn& c = GetDataColumn(column);
            type = c.type;
            width = c.editWidth;
            decimals = c.maxDecimals;
        }
        return;
    }
    // Any region other than TEXT and HEAD is taken as the tail, here and in SetCellText.
    const bool head = region == u"HEAD";
    const QList<QStringList>& texts = head ? m_headTexts : m_tailTexts;
    const QList<QList<int>>& fields = head ? m_headFields : m_tailFields;
    text = texts.value(row).value(column);
    const int field = fields.value(row).value(column, -1);
    // The field's width is the hundreds part of nColPecent, so 1234 gives 12. A position without a
    // field gives 0.
    width = field >= 0 ? m_template.m_headNotes[field].nColPecent / 100 : 0;
    decimals = 0;
    type = QStringLiteral("STRING");
}

// Stores the text and nothing else: row states, changed marks and computed columns are the
// caller's concern. A cell that does not exist is ignored.
void CVkDoc::SetCellText(int row, int column, const QString& region, const QString& text)
{
    QList<QStringList>& texts = region == u"TEXT" ? m_rows : region == u"HEAD" ? m_headTexts : m_tailTexts;
    if (row >= 0 && row < texts.size() && column >= 0 && column < texts[row].size())
        texts[row][column] = text;
}

// A positive delta adds empty rows at the end, a negative one removes rows from the end, and one
// row is left at the least.
void CVkDoc::ResizeRows(int delta)
{
    if (delta > 0) {
        for (int i = 0; i < delta; ++i)
            AppendEmptyRow();
        return;
    }
    // Negated in the wider type, because the smallest int has no positive counterpart, and limited
    // to the rows there are.
    const int remove = std::min<qsizetype>(-qsizetype(delta), m_rows.size());
    m_rows.resize(m_rows.size() - remove);
    m_rowStates.resize(m_rows.size());
    if (m_rows.isEmpty())
        AppendEmptyRow();
}

// Shifts rows first to last by delta while the number of rows stays the same: the rows moved over
// are removed, and empty ones fill the places left behind. An invalid range does nothing, and a
// move past either end is shortened.
void CVkDoc::MoveRows(int first, int last, int delta)
{
    const int count = int(m_rows.size());
    if (delta == 0 || first < 0 || last < first || last >= count)
        return;
    const auto insertEmpty = [this](int at, int n) {
        for (int i = 0; i < n; ++i) {
            QStringList row;
            QString state;
            MakeEmptyRow(row, state);
            m_rows.insert(at, row);
            m_rowStates.insert(at, state);
        }
    };
    if (delta < 0) {
        const int d = std::min(-delta, first);
        // The empty rows go in below the block first, while last still points at its end. Moving
        // rows 3 and 4 up by 2 adds two empty rows at 5 and removes rows 1 and 2; the block ends
        // at 1 and 2, and the rows from 5 on keep their places.
        insertEmpty(last + 1, d);
        m_rows.remove(first - d, d);
        m_rowStates.remove(first - d, d);
    } else {
        // Moving down removes the rows below the block first, then pushes it down with empty ones:
        // in seven rows, moving 1 and 2 by 2 drops rows 3 and 4 and leaves the block at 3 and 4.
        const int d = std::min(delta, count - 1 - last);
        m_rows.remove(last + 1, d);
        m_rowStates.remove(last + 1, d);
        insertEmpty(first, d);
    }
}

QString CVkDoc::GetTextFileName()
{
    // There are no drives: the home folder takes the place of "A:".
    return QDir::homePath() + u'/' + m_template.sFna + QStringLiteral(".TXT");
}

// ---------------------------------------------------------------- services

bool CVkDoc::UpdateReadOnly()
{
    // Asked anew at each call, since an override's answer can change while the window is open;
    // m_bReadOnly keeps the latest one.
    m_bReadOnly = IsReadOnly() ? 1 : 0;
    return m_bReadOnly != 0;
}

// Goes by the changed marks of the views, not by m_bModified. A read-only document has no unsaved
// edits, whatever the marks say.
bool CVkDoc::HasUnsavedEdits()
{
    if (UpdateReadOnly())
        return false;
    for (const QPointer<QWidget>& view : m_views)
        if (auto* hook = dynamic_cast<CVkDocViewHook*>(view.data()); hook && hook->IsChangedMarkSet())
            return true;
    return false;
}

int CVkDoc::GetDataColumnIndex(int code, const CFormTemplate* form) const
{
    const CFormTemplate& t = form ? *form : m_template;
    int position = 0;
    for (const CFormFormula& f : t.m_formulas) {
        if (f.nType < 100)
            continue;
        // Both sides are reduced to the field code, so a caller may pass 3 or 103. If a code
        // occurs twice, the first shown column wins.
        if (f.nType % 100 == code % 100)
            return position;
        ++position;
    }
    return -1;
}

// The reverse of GetDataColumnIndex: from a data column to its field code. 0 is a column bound to
// no field, while -1 means there is no such column.
int CVkDoc::GetDataColumnCode(int column) const
{
    if (column < 0 || column >= m_dataColumnIndex.size())
        return -1;
    const int index = m_dataColumnIndex[column];
    return index >= 0 && index < m_template.m_formulas.size() ? m_template.m_formulas[index].nType % 100 : -1;
}

// Searches hidden columns too and returns a place in the template's list. It must not be used to
// index a row; GetDataColumnIndex gives that position.
int CVkDoc::GetColumnIndex(int code, const CFormTemplate* form) const
{
    const CFormTemplate& t = form ? *form : m_template;
    for (int i = 0; i < t.m_formulas.size(); ++i)
        if (t.m_formulas[i].nType % 100 == code % 100)
            return i;
    return -1;
}

// The prompt must match exactly. The head is searched before the tail and the first match wins; if
// there is none, the three outputs are left as they were.
bool CVkDoc::FindNoteField(const QString& prompt, int& row, int& position, int& side) const
{
    for (int s = 0; s < 2; ++s) {
        const QList<QList<int>>& fields = s == 0 ? m_headFields : m_tailFields;
        for (int r = 0; r < fields.size(); ++r)
            for (int p = 0; p < fields[r].size(); ++p)
                if (m_template.m_headNotes[fields[r][p]].sNote == prompt) {
                    row = r;
                    position = p;
                    side = s;
                    return true;
                }
    }
    return false;
}

// The argument serves both ways: it comes in as the prompt and goes out as the field's text, or
// empty when no field has that prompt.
bool CVkDoc::GetNoteFieldText(QString& text) const
{
    int row = 0, position = 0, side = 0;
    if (!FindNoteField(text, row, position, side)) {
        text.clear();
        return false;
    }
    text = (side == 0 ? m_headTexts : m_tailTexts)[row][position];
    return true;
}

void CVkDoc::ForEachNoteField(void* param)
{
    for (int s = 0; s < 2; ++s) {
        QList<QList<int>>& fields = s == 0 ? m_headFields : m_tailFields;
        QList<QStringList>& texts = s == 0 ? m_headTexts : m_tailTexts;
        for (int r = 0; r < fields.size(); ++r)
            for (int p = 0; p < fields[r].size(); ++p)
                OnNoteField(fields[r][p], texts[r][p], param);
    }
}

// Looks for the shown columns with the given codes and tells whether they stand side by side.
// Among shown codes 1, 5, 6, 2 the request for 5 and 6 gives first = 1 and true; with 5, 1, 6 it
// gives first = 0 and false.
bool CVkDoc::FindContiguousColumns(const CFormTemplate& form, int& first, QList<int>& found,
                                   std::initializer_list<int> codes) const
{
    first = -1;
    found.clear();
    int position = 0;
    int last = -1;
    bool contiguous = true;
    for (const CFormFormula& f : form.m_formulas) {
        if (f.nType < 100)
            continue;
        const int code = f.nType % 100;
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) {
            if (first < 0)
                first = position;
            else if (position != last + 1)
                contiguous = false;
            last = position;
            // Listed in layout order, not in the order the codes were asked for.
            found.append(code);
        }
        ++position;
    }
    // Also true when no column or just one was found, so a caller must check first or found before
    // relying on it.
    return contiguous;
}

bool CVkDoc::HasSideMarkedRows() const
{
    for (const QStringList& row : m_rows) {
        // The mark is the second extra cell, behind the data columns. A row without that cell
        // gives an empty text and counts as unmarked.
        const QString mark = row.value(m_nDataCols + 1);
        if (mark == u"1" || mark == u"2")
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- commands

void CVkDoc::OnFileClose()
{
    if (SaveModified())
        OnCloseDocument();
}

void CVkDoc::OnFileSave() { DoFileSave(); }

// A save under a new name is seen as a save is: the status bar says so.
void CVkDoc::OnFileSaveAs() { SaveAndShow(true); }

// With a ui object the call only sets the command's state; without one it runs the command. True
// says the id belongs to this document, even when the command is greyed.
bool CVkDoc::OnCmdMsg(int id, CCmdUI* ui)
{
    switch (id) {
    case ID_FILE_CLOSE:
        if (!ui)
            OnFileClose();
        return true;
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
        if (ui)
            ui->Enable(!UpdateReadOnly());
        else if (id == ID_FILE_SAVE)
            OnFileSave();
        else
            OnFileSaveAs();
        return true;
    case ID_DOCUMENT_PROPERTIES:
        if (ui)
            ui->Enable(m_template.nTopNum != 0 && GetDocPropertySheetRunner());
        else
            OnDocumentProperties();
        return true;
    case ID_FILE_SAVE_AS_TEXT:
        if (ui)
            ui->Enable(GetDocTextExportRunner() != nullptr);
        else if (DocCommandRunner run = GetDocTextExportRunner())
            run(this);
        return true;
    default:
        return false;
    }
}

void CVkDoc::OnDocumentProperties()
{
    DocPropertySheetRunner run = GetDocPropertySheetRunner();
    if (!run)
        return;
    const bool relaid = run(this);
    // The layout is rebuilt before the view is told, so that the view reads the new columns. It
    // hears of the closing in either case, with the flag to tell them apart.
    if (relaid)
        ReloadLayout();
    if (auto* hook = dynamic_cast<CVkDocViewHook*>(GetFirstView()))
        hook->OnPropertiesClosed(relaid);
}

// Rebuilds the grid after a layout change and brings its contents back, either by loading again or
// by carrying the old rows over column by column. What is needed from the old layout is copied
// first, as BuildGrid clears it.
void CVkDoc::ReloadLayout()
{
    // The rows in hand: a new document's, or an opened one's with edits not yet saved, would
    // be lost by loading again.
    const bool reload = m_bOpen && !HasUnsavedEdits();
    struct OldColumn {
        int code;
        QString definition;
    };
    QList<OldColumn> oldColumns;
    for (int i = 0; i < m_nDataCols; ++i) {
        const CFormFormula& f = m_template.m_formulas[m_dataColumnIndex[i]];
        oldColumns.append({f.nType % 100, f.sFormula});
    }
    const int oldDataCols = m_nDataCols;
    const QList<QStringList> oldRows = m_rows;
    const QStringList oldStates = m_rowStates;
    QHash<QString, QString> noteTexts;  // side and prompt -> text
    // A field's index can change with the layout, but its side and prompt identify it in both. The
    // lambda reads the current template, so it gives old keys before BuildGrid and new ones after
    // it.
    const auto noteKey = [this](int side, int field) {
        return QString::number(side) + m_template.m_headNotes.value(field).sNote;
    };
    for (int side = 0; side < 2; ++side) {
        const QList<QList<int>>& fields = side == 0 ? m_headFields : m_tailFields;
        const QList<QStringList>& texts = side == 0 ? m_headTexts : m_tailTexts;
        for (int r = 0; r < fields.size(); ++r)
            for (int p = 0; p < fields[r].size(); ++p)
                noteTexts.insert(noteKey(side, fields[r][p]), texts[r][p]);
    }

    BuildGrid();

    for (int side = 0; side < 2; ++side) {
        const QList<QList<int>>& fields = side == 0 ? m_headFields : m_tailFields;
        QList<QStringList>& texts = side == 0 ? m_headTexts : m_tailTexts;
        // A field new to the layout finds no entry and starts empty.
        for (int r = 0; r < fields.size(); ++r)
            for (int p = 0; p < fields[r].size(); ++p)
                texts[r][p] = noteTexts.value(noteKey(side, fields[r][p]));
    }
    if (reload) {
        OnOpenFrame();
        if (m_rows.isEmpty())
            AppendEmptyRow();
        // Formulas first, on the freshly loaded figures, and then the scaling, which overwrites
        // them.
        EvalAllRows();
        FormatNumberColumns();
        return;
    }
    // Each new data column takes the old one of its field code, or an unbound one of the same
    // definition; columns new to the layout start empty.
    QList<int> source(m_nDataCols, -1);
    // Keeps two new columns from drawing on one old column; columns of equal code are paired in
    // order.
    QList<bool> taken(oldDataCols, false);
    for (int j = 0; j < m_nDataCols; ++j) {
        const CFormFormula& f = m_template.m_formulas[m_dataColumnIndex[j]];
        const int code = f.nType % 100;
        // With old codes 5, 4, 7 and new codes 7, 5, 9 the sources are 2, 0 and -1, so a row x, y,
        // z becomes z, x and an empty cell.
        for (int i = 0; i < oldDataCols && source[j] < 0; ++i)
            if (!taken[i] && oldColumns[i].code == code && (code != 0 || oldColumns[i].definition == f.sFormula)) {
                source[j] = i;
                taken[i] = true;
            }
    }
    for (int r = 0; r < oldRows.size(); ++r) {
        QStringList row;
        QString state;
        MakeEmptyRow(row, state);
        const QStringList& old = oldRows[r];
        const QString oldState = oldStates.value(r);
        for (int j = 0; j < m_nDataCols && j < row.size(); ++j)
            if (const int i = source[j]; i >= 0) {
                row[j] = old.value(i);
                if (i < oldState.size() && j < state.size())
                    state[j] = oldState[i];
            }
        // Extra cells begin right behind the data columns, so they shift when the number of
        // columns changes: going from 5 columns to 4, old cell 5 becomes cell 4.
        for (int k = 0; k < m_nExtraCells && m_nDataCols + k < row.size(); ++k)
            row[m_nDataCols + k] = old.value(oldDataCols + k);
        // The rows are carried over as they stand, without computing or formatting, so figures
        // that are already scaled are not scaled twice.
        m_rows.append(row);
        m_rowStates.append(state);
    }
    if (m_rows.isEmpty())
        AppendEmptyRow();
}

// ---------------------------------------------------------------- framework state

CVkChildFrm* CVkDoc::GetFrame() const { return m_pFrame; }

void CVkDoc::AddView(QWidget* view)
{
    if (view)
        m_views.append(view);
}

void CVkDoc::RemoveView(QWidget* view)
{
    m_views.removeAll(view);
}

// A view destroyed without RemoveView leaves a null pointer in the list; it is filtered out here,
// so callers get live views.
QList<QWidget*> CVkDoc::GetViews() const
{
    QList<QWidget*> views;
    for (const QPointer<QWidget>& view : m_views)
        if (view)
            views.append(view);
    return views;
}

// The earliest added view that still exists, or null when there is none.
QWidget* CVkDoc::GetFirstView() const
{
    for (const QPointer<QWidget>& view : m_views)
        if (view)
            return view;
    return nullptr;
}
