/*
 * Keeps a process-wide pointer to the installed application object and lets the free accessors
 * forward to it, each with its own answer while the pointer is null. A second pointer heads a
 * chain of live carry-forward reports. Construction pushes onto that chain, destruction pops, and
 * the static Note functions write to the head or drop the text when the chain is empty.
 */
#include "data/AppServices.h"

#include "platform/db/JetDb.h"

#include <QCoreApplication>

namespace {

CVkAppServices* g_services = nullptr;

JetDb& ClosedDatabase(int which)
{
    static JetDb year;
    static JetDb settings;
    return which == 0 ? year : settings;
}

} // namespace

namespace {
CarryForwardReport* g_carryReport = nullptr;
} // namespace

CarryForwardReport::CarryForwardReport() : m_outer(g_carryReport)
{
    g_carryReport = this;
}

CarryForwardReport::~CarryForwardReport()
{
    // Restores the enclosing report, so reports must end in the reverse order of their creation,
    // as nested locals do.
    g_carryReport = m_outer;
}

void CarryForwardReport::NoteLeftOut(const QStringList& entries)
{
    if (g_carryReport)
        g_carryReport->m_leftOut << entries;
}

void CarryForwardReport::NoteDeclined(const QString& why)
{
    if (g_carryReport)
        g_carryReport->m_declined = why;
}

void CarryForwardReport::NoteNotice(const QString& text)
{
    if (g_carryReport)
        g_carryReport->m_notices << text;
}

void SetAppServices(CVkAppServices* services)
{
    g_services = services;
}

CVkAppServices* GetAppServices()
{
    return g_services;
}

CVkYearFile* GetAppYearFile()
{
    return g_services ? g_services->GetYearFilePtr() : nullptr;
}

QString GetAppDataFileExtension()
{
    QString ext = g_services ? g_services->GetDataFileExtension() : QString();
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    return ext.isEmpty() ? QStringLiteral("rwd") : ext;
}

JetDb* GetYearDatabase()
{
    return g_services ? g_services->GetYearDatabasePtr() : &ClosedDatabase(0);
}

JetDb* GetSettingsDatabase()
{
    return g_services ? g_services->GetSettingsDatabasePtr() : &ClosedDatabase(1);
}

QString GetAppModuleFileName()
{
    return g_services ? g_services->GetModuleFileName() : QCoreApplication::applicationFilePath();
}

bool HasRight(const QString& code)
{
    return g_services ? g_services->HasRight(code) : code.isEmpty();
}

QString FunctionRightCode(int module, const QString& function)
{
    // Adding 100 keeps the leading zero of a one-digit module: 7 with "12" makes "10712", cut to
    // "0712".
    return (QString::number(module + 100) + function).right(4);
}

bool HasFunctionRight(int module, const QString& function)
{
    return HasRight(FunctionRightCode(module, function));
}
