/*
 * Sets the default locale to Simplified Chinese, then installs a small built-in text table
 * followed by Qt's own catalogues. Qt asks the translator installed last first, so the order makes
 * the table a fallback: a text found in a catalogue wins over it.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts of Qt that its Simplified Chinese catalogues do not carry.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // The base class counts as empty until a catalogue is loaded into it, and this one keeps its
    // texts in code.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // A null string means "not translated here" and sends Qt on to the next translator; other
        // contexts must get it too.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct {
            const char* source;
            const char16_t* text;
        } texts[] = {{"Folder", u"文件夹"},
                     {"File Folder", u"文件夹"},
                     {"Drive", u"驱动器"},
                     {"Shortcut", u"快捷方式"},
                     {"Alias", u"快捷方式"},
                     {"Unknown", u"未知"}};
        for (const auto& t : texts)
            if (qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf16(t.text);
        return {};
    }
};

} // namespace

int InstallQtTranslations(QObject* owner)
{
    // The program speaks Chinese whatever the session's locale.
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    QCoreApplication::installTranslator(new MissingQtTexts(owner));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int loaded = 0;
    for (const char* catalogue : {"qt", "qtbase"}) {
        auto* translator = new QTranslator(owner);
        // A catalogue that fails to load or install is deleted at once and not counted, so the
        // result is 0 to 2.
        if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator))
            ++loaded;
        else
            delete translator;
    }
    return loaded;
}
