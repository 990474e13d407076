// Saving the voucher window's voucher, its line and date checks and its change test.
#include "voucher/ZwCerDoc.h"

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "ledger/ZwSubt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetQuote.h"
#include "voucher/PzMakerHooks.h"
#include "voucher/VoucherStore.h"
#include "voucher/ZwCerCls.h"
#include "voucher/ZwCerDir.h"
#include "voucher/ZwCerView.h"
#include "voucher/ZwFlxz.h"

#include <cmath>

QString CVkzwpzDoc::ValidateVoucherDate()
{
    switch (CheckDateString(m_current.T)) {
    case -1: return QStringLiteral("时间位数不足");
    case -2: return QStringLiteral("年份太小");
    case -3: return QStringLiteral("月份超界");
    case -4: return QStringLiteral("日期超界");
    default: break;
    }
    const int period = PeriodOfDate(m_current.T, *m_pDatabase);
    if (period < 1 || period > 12)
        return QStringLiteral("时间不在本年度内");
    IntToFixedWidth(period, m_current.TT, 2, true);
    // Read from the file now: another operator may have closed the month meanwhile.
    if (IsMonthClosed(m_current.TT, *m_pDatabase))
        return QStringLiteral("本月已作月结，不能再作凭证！");
    return QString();
}

QString CVkzwpzDoc::CheckVoucherDate()
{
    int direction = 0;
    ForEachNoteField(&direction);
    return ValidateVoucherDate();
}

int CVkzwpzDoc::CheckEntryLines(CZwP0Array& lines)
{
    Output(QStringLiteral("文档存盘信息："));
    ClearRowFaults();
    m_madeZeroRows.clear();
    for (int r = 0; r < m_rows.size(); ++r) {
        if (GetDataColumnIndex(VC_SUMMARY) < 0 || GetDataColumnIndex(VC_SUBJECT) < 0)
            return int(m_rows.size());
        const auto reject = [&](int code, const QString& reason) { Output(AddRowFault(r, code, reason)); };
        CZwP0 line;
        line.MRY = RowCell(r, VC_SUMMARY);
        // The narrow layout keeps a stored quantity in its hidden cell: saved again, it stays.
        line.NU = FormatNumberFixed(RowQuantity(r), 4);
        line.MY = StrToDouble(RowCell(r, VC_DEBIT));
        if (std::fabs(line.MY) > 0.001) {
            // A line holds one side only; storing the debit would drop the credit the screen
            // shows (a paste, an import or an undo can leave both).
            if (std::fabs(StrToDouble(RowCell(r, VC_CREDIT))) > 0.001) {
                reject(VC_CREDIT, kBothSidesNote);
                continue;
            }
            line.F = 1;
        } else {
            line.MY = StrToDouble(RowCell(r, VC_CREDIT));
            if (std::fabs(line.MY) > 0.001) {
                line.F = -1;
            } else if (std::fabs(line.NU) > 1e-6) {
                line.F = 1;
            } else {
                // A line the window shows must not vanish from the save without a word: a
                // typed one is refused; a zero line a template or the generator wrote is left
                // out, and the save takes it off the screen naming it.
                if (!line.MRY.trimmed().isEmpty() || !RowCell(r, VC_SUBJECT).trimmed().isEmpty()) {
                    if (IsMadeLine(r))
                        m_madeZeroRows << r;
                    else
                        reject(VC_DEBIT, QStringLiteral("无金额！"));
                }
                continue;
            }
        }
        line.KNO = RowCell(r, VC_SUBJECT).trimmed();
        CZwSubt subject(1);
        subject.Code() = line.KNO;
        const int found = line.KNO.isEmpty() ? 0 : subject.Find(*m_pDatabase, VK_FIND_SUBTREE, true);
        if (found != 1) {
            // An amount without a subject is a row the operator typed: it must not vanish
            // silently from the saved voucher.
            reject(VC_SUBJECT, found == 0 ? QStringLiteral("会计科目不存在") : QStringLiteral("会计科目非最低级"));
            continue;
        }
        const QString fz = subject.Text(CZwSubt::FZ).trimmed();
        if (line.MY * line.NU < 0 && fz != u"0" && !fz.isEmpty()) {
            reject(VC_QUANTITY, fz == u"1" ? QStringLiteral("数量、金额的符号不匹配！")
                                           : QStringLiteral("外币与本位币金额的符号不匹配！"));
            continue;
        }
        lines.append(line);
    }
    return int(RowFaults().size());
}

void CVkzwpzDoc::SetMadeLine(int row, bool made)
{
    if (row >= 0 && row < m_rows.size() && m_nDataCols + VH_MADE < m_rows[row].size())
        m_rows[row][m_nDataCols + VH_MADE] = made ? QStringLiteral("1") : QString();
}

void CVkzwpzDoc::TakeOffMadeZeroRows()
{
    if (m_madeZeroRows.isEmpty())
        return;
    QStringList named;
    for (const int row : std::as_const(m_madeZeroRows))
        named << QStringLiteral("第%1行").arg(row + 1);
    const QString message = named.join(QStringLiteral("、")) + QStringLiteral("无金额，未存入");
    Output(message);
    const QList<int> rows = m_madeZeroRows;
    m_madeZeroRows.clear();
    DropRows(rows);
    VkMessageBox(message, MB_OK | MB_ICONINFORMATION);
}

bool CVkzwpzDoc::SayNothingStored()
{
    const QString text = QStringLiteral("凭证中没有分录，未存盘");
    Output(text);
    VkMessageBox(text, MB_OK | MB_ICONINFORMATION);
    return false;
}

void CVkzwpzDoc::StartNewVoucher()
{
    m_bOpen = 0;
    m_loaded = CZwCerDir();
    m_rows.clear();
    m_rowStates.clear();
    OnNewFrame();
    for (QWidget* view : GetViews())
        if (auto* voucherView = dynamic_cast<CVkzwpzView*>(view))
            voucherView->ShowDocumentAfresh();
}

bool CVkzwpzDoc::FollowMonthWithNumber()
{
    const bool stored = m_bOpen != 0;
    const QString& homeTT = stored ? m_loaded.TT : m_strDrawnTT;
    const QString& homeCER = stored ? m_loaded.CER : m_strDrawnCER;
    if (!m_pDatabase || homeTT.isEmpty() || m_current.TT.isEmpty()
        || (m_current.CER != homeCER && (m_strGivenCER.isEmpty() || m_current.CER != m_strGivenCER)))
        return false;
    QString number = homeCER;
    if (m_current.TT != homeTT) {
        number = NextFreeVoucherNumber(ClassOfVoucherNumber(m_current.CER, *m_pDatabase), m_current.TT, *m_pDatabase);
        if (number.isEmpty())
            return false;
    }
    m_strGivenCER = m_current.TT != homeTT ? number : QString();
    if (number == m_current.CER)
        return false;
    m_current.CER = number;
    return true;
}

QString CVkzwpzDoc::GapLeftBehind(const CZwCerDir& left, JetDb& db)
{
    // Numbers run without a gap through each class of a month, as the closing checks: a voucher
    // taken out below the last of its class leaves one, which the next new voucher of that
    // month fills.
    const QString prefix = ClassOfVoucherNumber(left.CER, db);
    const long above = ExecScalarLong(
        db, QStringLiteral("Select Count(*) From CerDir Where TT=%1 And CER>%2 And strcomp(Left(CER,%3),%4,0)=0")
                .arg(JetQuote(left.TT), JetQuote(left.CER), QString::number(prefix.size()), JetQuote(prefix)));
    if (above < 1)
        return QString();
    const int month = left.TT.toInt();
    return QStringLiteral("凭证已由%1月移到%2月，编为第%3号；%1月留下空号%4，新增的%1月凭证将先用此号，补上之前%1月不能结账。")
        .arg(month)
        .arg(m_current.TT.toInt())
        .arg(m_current.CER, left.CER);
}

bool CVkzwpzDoc::SaveData(bool bSaveAs)
{
    bool saved = false;
    // No work of its own to name: the busy message names the window's, and the reason is kept.
    FailureReasonScope reason{QString()};
    // Given up on a file another operator holds, the save wrote nothing: it says so, as every
    // save that did not go through.
    if (!RunRetryingBusyFile([&] { saved = SaveOnce(bSaveAs); })) {
        const QString text = NotDoneText(QStringLiteral("凭证没有存盘"), reason.reason());
        Output(text);
        Output(QStringLiteral("存盘失败！"));
        VkMessageBox(text, MB_KIND_NOT_DONE);
    }
    return saved;
}

bool CVkzwpzDoc::SaveOnce(bool bSaveAs)
{
    if (UpdateReadOnly()) {
        Refuse(QStringLiteral("该文档是只读的，不能存盘！"), false);
        return false;
    }
    CVkAppServices* services = GetAppServices();
    CVkYearFile* year = services ? services->GetYearFilePtr() : nullptr;
    if (bSaveAs) {
        m_bOpen = 0;
        m_current.OPP = CurrentOperatorNo();
        m_strPreparer = (year ? year->GetOperatorName() : QString()) + u'(' + m_current.OPP + u')';
        m_current.OPN.clear();
        m_strReviewer.clear();
    }
    ClearOutput();
    if (const QString message = CheckVoucherDate(); !message.isEmpty())
        return Refuse(message, true);
    if (m_current.CER.isEmpty())
        return Refuse(QStringLiteral("未录入有效凭证号"), true);

    JetDb& db = *m_pDatabase;
    const bool stored = m_bOpen != 0;
    // A month changed under the number drawn for another month takes this month's next one:
    // kept, it would leave the month a gap its closing refuses.
    if (FollowMonthWithNumber()) {
        int direction = 1;
        ForEachNoteField(&direction);
    }
    const bool moved = stored && (m_current.TT != m_loaded.TT || m_current.CER != m_loaded.CER);
    CZwCerDir existing;
    if (CZwCerDir::Load(m_current.TT, m_current.CER, existing, db) && (!stored || moved))
        return Refuse(QStringLiteral("该凭证号已存在，不能存盘！"), false);
    CZwCerDir storedVersion;
    const bool storedExists = stored && CZwCerDir::Load(m_loaded.TT, m_loaded.CER, storedVersion, db);
    if (storedExists && (!storedVersion.OPN.isEmpty() || storedVersion.OPP != CurrentOperatorNo()))
        return Refuse(QStringLiteral("原凭证已被复核，不能存盘！"), false);

    CZwP0Array lines;
    const int rejected = CheckEntryLines(lines);
    if (rejected > 0)
        return Refuse(RowFaultsMessage(QStringLiteral("一共有 %1 行记录有问题").arg(rejected)), true);
    Output(QStringLiteral("全部记录行正确！"));
    // Nothing to store: no number is taken and nothing is said to be saved.
    if (lines.isEmpty() && !storedExists)
        return SayNothingStored();
    // A number typed past the next one of its class leaves a gap the month's closing refuses:
    // said before anything is stored, and stored as typed only when the operator agrees.
    if (!lines.isEmpty() && (!stored || moved)) {
        const QStringList skipped = SkippedVoucherNumbers(m_current.CER, m_current.TT, db,
                                                          stored && m_loaded.TT == m_current.TT ? m_loaded.CER : QString());
        if (!skipped.isEmpty()) {
            const QString range = skipped[0] == skipped[1] ? skipped[0] : skipped[0] + u'～' + skipped[1];
            const QString question = QStringLiteral("凭证号%1跳过了%2月的%3号，这些号补上之前%2月不能结账。\n\n仍按第%1号存盘吗？")
                                         .arg(m_current.CER)
                                         .arg(m_current.TT.toInt())
                                         .arg(range);
            if (VkMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
                Output(QStringLiteral("未存盘：凭证号%1跳过了%2号").arg(m_current.CER, range));
                return false;
            }
        }
    }
    const QString storedName = QStringLiteral("凭证%1月 %2").arg(m_loaded.TT.toInt()).arg(m_loaded.CER);
    if (lines.isEmpty() &&
        VkMessageBox(storedName + QStringLiteral("的分录已全部删除，删除这张凭证吗？"),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;

    CPzMakerHooks* generator = GetVoucherGenerator();
    if (!generator)
        m_strGeneratorMark.clear();
    // The generator's file joins the save's transaction only when attached before it begins
    // (the check below attaches it too); the scope lets it go after the transaction.
    GeneratorSourceScope sources(db);
    if (!m_strGeneratorMark.isEmpty() && !generator->CheckBeforeSave(m_nGeneratorKind, m_strGeneratorMark, m_current.LY, db)) {
        m_current.LY = QStringLiteral("0");
        return false;
    }

    // Everything that can refuse was asked above; the stored version is replaced in one go,
    // and the source documents of a generated voucher follow it in the same commit.
    bool leftEmpty = false;
    try {
        if (storedExists && (moved || lines.isEmpty()))
            sources.Attach(storedVersion.LY);
        JetTransaction transaction(db);
        if (storedExists && !CZwCerDir::Delete(m_loaded.TT, m_loaded.CER, db, false))
            return Refuse(QStringLiteral("原凭证已被复核，不能存盘！"), false);
        // The source documents of a generated voucher follow its new number, or are free
        // again when it keeps no line.
        if (storedExists)
            FollowGeneratedVoucher(db, storedVersion.LY, m_loaded.TT, m_loaded.CER,
                                   lines.isEmpty() ? QString() : m_current.TT, lines.isEmpty() ? QString() : m_current.CER);
        if (!lines.isEmpty()) {
            if (!CZwCerDir::Insert(m_current, db))
                return Refuse(QStringLiteral("该凭证号已存在，不能存盘！"), false);
            if (!OnHeaderInserted(m_current, lines, db))
                return false;
            if (lines.isEmpty()) {
                // The derived document left no line: like a voucher saved empty, it is not stored.
                if (!CZwCerDir::Delete(m_current.TT, m_current.CER, db, false))
                    return Refuse(QStringLiteral("原凭证已被复核，不能存盘！"), false);
                if (storedExists)
                    FollowGeneratedVoucher(db, storedVersion.LY, m_current.TT, m_current.CER);
            } else {
                if (!InsertVoucherEntries(m_current, lines, db))
                    return Refuse(QStringLiteral("该凭证号已存在，不能存盘！"), false);
                if (!m_strGeneratorMark.isEmpty())
                    generator->MarkSourceAfterSave(m_nGeneratorKind, m_strGeneratorMark, m_current.TT, m_current.CER,
                                                   db);
            }
        }
        // The derived document may leave no line of a voucher never stored: then nothing is.
        leftEmpty = lines.isEmpty() && !storedExists;
        if (!leftEmpty)
            transaction.commit();
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        return Refuse(QStringLiteral("存盘失败，凭证和相关数据文件都没有改动：\n") + DatabaseErrorText(error), false);
    }
    if (leftEmpty)
        return SayNothingStored();
    if (lines.isEmpty()) {
        // The voucher is gone from the file: the window shows a new one, not its old title.
        const QString text = storedName + QStringLiteral("已删除");
        CVkLogDb(1, 5, QStringLiteral("删除凭证：") + m_loaded.TT + u'_' + m_loaded.CER);
        m_strSaveOutcome = text;
        StartNewVoucher();
        Output(text);
        VkMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return true;
    }

    const QString gap = moved && m_loaded.TT != m_current.TT ? GapLeftBehind(m_loaded, db) : QString();
    m_loaded = m_current;
    m_strGivenCER.clear();
    m_bOpen = 1;
    SetTitle();
    QStringList& params = Params();
    params[11] = m_current.T;
    Output(QStringLiteral("有效记录：%1行").arg(lines.size()));
    m_strGeneratorMark.clear();
    params[8] = m_current.TT + u'_' + m_current.CER;
    params[0] = m_current.TT;
    params[4] = QStringLiteral("0");
    params[5].clear();
    params[6].clear();
    params[7].clear();
    Output(QStringLiteral("存盘成功！"));
    TakeOffMadeZeroRows();
    // The face shows the number just stored (a month changed under it gave another one), and
    // the open cell starts again from it.
    for (QWidget* view : GetViews())
        if (auto* grid = dynamic_cast<CVkFormView*>(view)) {
            grid->ReloadCurrentCell();
            grid->viewport()->update();
        }
    if (!gap.isEmpty()) {
        Output(gap);
        VkMessageBox(gap, MB_OK | MB_ICONINFORMATION);
    }
    // Saved as it stands, but the operator learns at once what review will refuse: by how much
    // it is out, else why review would not take its lines (a line without a summary, say).
    double difference = 0.0;
    for (const CZwP0& line : std::as_const(lines))
        difference += line.F * FormatNumberFixed(line.MY, 2);
    const QString refusal = std::fabs(difference) > 0.001
                                ? QStringLiteral("借贷不平：借-贷=%1，此凭证不能复核！").arg(QString::number(difference, 'f', 2))
                                : ReviewLinesRefusal(lines, db);
    if (!refusal.isEmpty()) {
        Output(refusal);
        VkMessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
    }

    CZwFlxz type;
    if (!type.CheckVoucher(lines, db))
        VkMessageBox(QStringLiteral("该凭证不符合：\n(%1)%2\n对分录的限制！").arg(type.KNO, type.NA), MB_OK | MB_ICONERROR);
    CVkLogDb(1, 5, (stored ? QStringLiteral("修改凭证：") : QStringLiteral("新增凭证：")) + m_current.TT + u'_' +
                       m_current.CER);
    return true;
}

bool CVkzwpzDoc::IsDataModified(QString& prompt)
{
    prompt.clear();
    if (!HasUnsavedEdits())
        return false;
    CZwP0Array lines;
    if (CheckEntryLines(lines) > 0)
        return true;
    if (!m_bOpen && lines.isEmpty())
        return false;
    if (!CheckVoucherDate().isEmpty())
        return true;
    if (!m_bOpen)
        return true;
    CZwCerDir stored;
    if (CZwCerDir::Load(m_current.TT, m_current.CER, stored, *m_pDatabase) && !(m_current == m_loaded))
        return true;
    CZwP0Array storedLines;
    CZwP0Array::LoadVoucher(m_current.TT, m_current.CER, storedLines, *m_pDatabase);
    if (storedLines.size() != lines.size())
        return true;
    // The store gives each line its preparer; the grid has no such cell.
    for (int i = 0; i < lines.size(); ++i) {
        storedLines[i].OPNO = lines[i].OPNO;
        if (lines[i] != storedLines[i])
            return true;
    }
    return false;
}
