#pragma once

#include "AdminTestSupport.h"

#include "admin/VkBackupDlg.h"
#include "admin/VkMDBBak.h"

#include <QLineEdit>

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>

// A year file of 2007 logged in as the supervisor, whose one module has a table of every
// column kind a backup set carries, and helpers to compare databases and files.
class BackupTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        TestModule* module = app.add(1, QStringLiteral("复式账"));
        module->tables << QStringLiteral("CREATE TABLE BAKT(N LONG,S SHORT,D DOUBLE,TX CHAR(200))");
        path = makeYearFile(QStringLiteral("A/2007.rwd"), 2007, QStringLiteral("示例单位"),
                            {{QStringLiteral("101"), QStringLiteral("管理员"), {}},
                             {QStringLiteral("102"), QStringLiteral("张三"), {}}});
        login(path);
    }

    void login(const QString& yearFile)
    {
        CVkYearFile& file = app.GetYearFile();
        file.Close();
        ASSERT_EQ(file.Open(yearFile, QStringLiteral("101"), 0, QStringLiteral("rwd")), 1);
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    JetDb& yearDb() { return app.GetYearFile().m_database; }
    // Backs the year up into "media/set_rwd.bak", the set a restore test reads, and returns the
    // folder.
    QString backUpIntoMedia()
    {
        const QString media = folders.path(QStringLiteral("media"));
        QDir().mkpath(media);
        CVkMDBBak bak(&yearDb());
        EXPECT_TRUE(bak.Backup(media + QStringLiteral("/set_rwd.bak")));
        return media;
    }

    // Every ordinary table with its fields and rows, rows sorted, each value with its kind
    // (Null, whole number, double at full precision, text), so two files compare exactly.
    static QStringList dump(JetDb& db)
    {
        QStringList out;
        QStringList tables;
        for (const JetTableInfo& t : db.Tables())
            if (t.updatable && !(t.attributes & dbSystemObject))
                tables << t.name.toUpper();
        tables.sort();
        for (const QString& table : tables) {
            QStringList names;
            for (const JetFieldInfo& f : db.Fields(table))
                names << QStringLiteral("%1:%2").arg(f.name.toUpper()).arg(f.type);
            out << table + u'(' + names.join(u',') + u')';
            QStringList rows;
            for (JetRecordset rs = db.OpenRecordset(QStringLiteral("SELECT * FROM ") + table); !rs.isEOF();
                 rs.moveNext()) {
                QStringList values;
                for (int c = 0; c < rs.columnCount(); ++c)
                    values << valueText(rs.value(c));
                rows << values.join(u'|');
            }
            rows.sort();
            out += rows;
        }
        return out;
    }
    static QStringList dumpFile(const QString& file)
    {
        JetDb db;
        db.Open(file);
        return dump(db);
    }
    static QString valueText(const JetValue& v)
    {
        if (JetIsNull(v))
            return QStringLiteral("<null>");
        if (const auto* n = std::get_if<std::int64_t>(&v))
            return QStringLiteral("i%1").arg(*n);
        if (const auto* d = std::get_if<double>(&v))
            return u'd' + QString::number(*d, 'g', 17);
        return u't' + std::get<QString>(v);
    }
    // The rows of a query on the year file, each value as valueText shows it, sorted.
    QStringList rows(const QString& sql)
    {
        QStringList out;
        for (JetRecordset rs = yearDb().OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
            QStringList values;
            for (int c = 0; c < rs.columnCount(); ++c)
                values << valueText(rs.value(c));
            out << values.join(u'|');
        }
        out.sort();
        return out;
    }
    static QByteArray readAll(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return f.readAll();
    }
    static void writeAll(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray hashOf(const QString& file)
    {
        return QCryptographicHash::hash(readAll(file), QCryptographicHash::Sha256);
    }

    // 数据恢复 as the operator runs it: 浏览 to `folder`, whose first set is chosen, then 恢复数据.
    static void RestoreFrom(const QString& folder)
    {
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            VkModalScript browse;
            browse.then([&](CVkDlg& f) {
                f.GetDlgItemAs<QLineEdit>(1013)->setText(folder);
                f.SendCommand(IDOK);
            });
            d.SendCommand(3);
            d.SendCommand(IDOK);
        });
        CVkBackupDlg dialog(1);
        dialog.DoModal();
    }
    // 数据备份 up to the set written (卸出数据); true when it was.
    static bool Unload()
    {
        bool written = false;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            d.SendCommand(IDOK);
            written = static_cast<CVkBackupDlg&>(d).m_nStep == 1;
        });
        CVkBackupDlg dialog(0);
        dialog.DoModal();
        return written;
    }

    QString path;
};

// Builds a backup set byte by byte, as the format describes it: little-endian 32-bit
// integers, IEEE doubles and length-prefixed GB18030 texts.
class SetBytes {
public:
    SetBytes& byte(unsigned b)
    {
        m_bytes.append(char(b & 0xFF));
        return *this;
    }
    SetBytes& int32(std::int32_t v)
    {
        const auto u = std::uint32_t(v);
        for (int i = 0; i < 4; ++i)
            byte(u >> (8 * i));
        return *this;
    }
    SetBytes& dbl(double v)
    {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i)
            byte(unsigned(u >> (8 * i)));
        return *this;
    }
    // A text: its GB18030 bytes behind the length prefix.
    SetBytes& text(const QString& t) { return raw(gb(t)); }
    SetBytes& raw(const QByteArray& b)
    {
        const qsizetype n = b.size();
        if (n < 255) {
            byte(unsigned(n));
        } else if (n < 0xFFFE) {
            byte(0xFF).byte(unsigned(n)).byte(unsigned(n >> 8));
        } else {
            byte(0xFF).byte(0xFF).byte(0xFF).int32(std::int32_t(n));
        }
        m_bytes.append(b);
        return *this;
    }
    SetBytes& signature() { return byte(9).byte(2).byte(3).byte(6).byte(4).byte(8).byte(0x1B).byte(0x15).byte(0x10).byte(7); }
    // Signature, path, product, year, unit, operator, time and the table count.
    SetBytes& header(std::int32_t year, std::int32_t tables, std::int32_t product = 6,
                     const QString& unit = QStringLiteral("手工单位"))
    {
        return signature()
            .text(QStringLiteral("C:\\ZW\\%1.RWD").arg(year))
            .int32(product)
            .int32(year)
            .text(unit)
            .text(QStringLiteral("管理员(101)"))
            .text(QStringLiteral("2007年5月3\t日10时5分"))
            .int32(tables);
    }
    SetBytes& block(const QString& descriptor, std::int32_t longs, std::int32_t doubles, std::int32_t texts,
                    std::int32_t rows)
    {
        return text(descriptor).int32(longs + doubles + texts).int32(longs).int32(doubles).int32(texts).int32(rows);
    }
    const QByteArray& bytes() const { return m_bytes; }

    static QByteArray gb(const QString& t);

private:
    QByteArray m_bytes;
};

#include "platform/TextCodec.h"
inline QByteArray SetBytes::gb(const QString& t)
{
    return ToGb18030(t);
}
