/*
 * Passes the voucher store's calls on to a CPzMaker loaded anew from the ledger each time, so
 * changed settings take effect at once. What lasts between calls is one source file object, which
 * a successful check leaves open for the marking that follows. Except when the ledger changes, it
 * is closed only while no transaction is open. Run stands apart: it reads through a source of its
 * own and hands the generated lines back.
 */
#include "generator/PzMakerService.h"

#include "generator/PzMaker.h"
#include "generator/PzMakerContext.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

CPzMakerService::CPzMakerService() : m_source(std::make_unique<JetDb>()) {}

CPzMakerService::~CPzMakerService()
{
    if (m_source->IsOpen() && JetWorkspace::Instance().depth() == 0)
        m_source->Close();
}

// Gives back the shared object, open or closed; opening it is left to the maker. Remembering the
// ledger's path is what reveals a change of year file.
JetDb& CPzMakerService::SourceFor(JetDb& ledger)
{
    // The attached file is never reused for another year file.
    const QString path = ledger.GetName();
    if (m_source->IsOpen() && path != m_ledgerPath)
        m_source->Close();
    m_ledgerPath = path;
    return *m_source;
}

bool CPzMakerService::CheckBeforeSave(int kind, const QString& mark, QString& ly, JetDb& db)
{
    JetDb& source = SourceFor(db);
    CPzMaker maker;
    maker.Load(db);
    const bool ok = maker.CheckBeforeSave(kind, mark, ly, source);
    // After a refusal no marking follows, so the file is let go.
    if (!ok && JetWorkspace::Instance().depth() == 0)
        source.Close();
    return ok;
}

// Errors are not caught here: a refusal must reach the store so that the voucher is not saved
// without its mark.
void CPzMakerService::MarkSourceAfterSave(int kind, const QString& mark, const QString& tt, const QString& cer, JetDb& db)
{
    CPzMaker maker;
    maker.Load(db);
    maker.MarkSourceAfterSave(kind, mark, tt, cer, SourceFor(db));
}

void CPzMakerService::RenumberSourceRefs(const QString& ly, const QString& oldTT, const QString& oldCer,
                                         const QString& newTT, const QString& newCer, JetDb& db)
{
    CPzMaker maker;
    maker.Load(db);
    maker.RenumberSourceRefs(ly, oldTT, oldCer, newTT, newCer, SourceFor(db));
}

void CPzMakerService::ClearSourceRefs(const QString& ly, const QString& tt, const QString& cer, JetDb& db)
{
    CPzMaker maker;
    maker.Load(db);
    maker.ClearSourceRefs(ly, tt, cer, SourceFor(db));
}

void CPzMakerService::AttachSource(const QString& ly, JetDb& db)
{
    JetDb& source = SourceFor(db);
    // An attached file is kept, which saves loading the settings.
    if (source.IsOpen())
        return;
    CPzMaker maker;
    maker.Load(db);
    maker.AttachSourceOf(ly, source);
}

void CPzMakerService::ReleaseSource()
{
    if (m_source->IsOpen() && JetWorkspace::Instance().depth() == 0)
        m_source->Close();
}

bool CPzMakerService::OpenSource(const QString&, const QString&, const QString&)
{
    return false;
}

// Takes the date from run; notice, kind, mark and lines are filled only on success. The local
// source goes away on return.
bool CPzMakerService::Run(JetDb& db, CPzMakerRun& run)
{
    CPzMaker maker;
    maker.Load(db);
    JetDb source;
    if (!maker.OpenCurrentSource(source))
        return false;
    CPzMakerContext context(maker, source);
    context.m_strVoucherDate = run.date;
    try {
        if (!context.Run())
            return false;
        run.notice = context.DateNotice();
    } catch (const JetError& error) {
        // The run only reads, and the voucher takes its lines after it: a file another operator
        // holds goes to the voucher command's 重试.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    run.kind = maker.m_nCurrent;
    run.mark = context.m_strList;
    run.lines = context.m_lines;
    return true;
}

void InstallVoucherGenerator()
{
    // The workspace is made first so that it outlives the service's open source file.
    JetWorkspace::Instance();
    static CPzMakerService service;
    // The static object lives until the program ends, so the pointer stays valid.
    SetVoucherGenerator(&service);
}
