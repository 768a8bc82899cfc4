#include "administration/reports/core/reporttemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reports;

namespace {

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

} // namespace

TEST(TemplateErrors, NameTheFileLineAndColumn)
{
    struct Case {
        const char *text;
        int line;
        int column;
        const char *message;
    };
    const Case cases[] = {
        {"", 0, 0, "not a report template"},
        {"<?xml version=\"1.0\"?>\n<report/>\n", 1, 1, "not a report template"},
        {"talvora-report 2\n", 1, 16, "version 2"},
        {"talvora-report 1\nband middle height=5\n", 2, 6, "unknown band \"middle\""},
        {"talvora-report 1\nband detail\n", 2, 1, "\"height\" is missing"},
        {"talvora-report 1\ntext x=0 y=0 w=1 h=1\n", 2, 1, "must follow a band"},
        {"talvora-report 1\nband detail height=5\n  text x=0 y=0 w=10 h=5 colr=red\n", 3, 25,
         "unknown property \"colr\""},
        {"talvora-report 1\nband detail height=5\n  text x=0 y=zero w=10 h=5\n", 3, 14, "needs a number"},
        {"talvora-report 1\nband detail height=5\n  text bolt x=0 y=0 w=10 h=5\n", 3, 8, "unknown word \"bolt\""},
        {"talvora-report 1\nband detail height=5 repeat\n", 2, 22, "unknown property \"repeat\""},
        {"talvora-report 1\nband detail height=5\n  text x=0 y=0 w=10 h=5 value=\"Итого [1 +]\"\n", 3, 42,
         "operand is missing"},
        {"talvora-report 1\nband detail height=5\n  text x=0 y=0 w=10 h=5 color=#zz0000\n", 3, 31, "not a colour"},
        {"talvora-report 1\nband detail height=5\n  text x=0 y=0 w=10 h=5 value=\"open\n", 3, 31, "not closed"},
        {"talvora-report 1\nband groupfooter by=dp_name height=5\n", 2, 21, "no group header"},
        {"talvora-report 1\npage size=B7\n", 2, 11, "page size"},
        {"talvora-report 1\nband detail height=5\nband detail height=5\n", 3, 6, "a second detail band"},
        {"talvora-report 1\nband detail height=5\n  picture x=0 y=0 w=10 h=5 file=nosuch.png\n", 3, 33,
         "cannot be read"},
        {"talvora-report 1\nband summary height=50\n  chart x=0 y=0 w=10 h=5 category=dp_name\n", 3, 3,
         "\"value\" is missing"},
    };
    for (const Case &c : cases) {
        try {
            ParseTemplate(QString::fromUtf8(c.text), QStringLiteral("/t/shablon/test.frf"));
            ADD_FAILURE() << c.text << ": no error";
        } catch (const TemplateError &e) {
            EXPECT_EQ(e.fileName(), QStringLiteral("/t/shablon/test.frf"));
            EXPECT_EQ(e.line(), c.line) << c.text << ": " << e.what();
            EXPECT_EQ(e.column(), c.column) << c.text << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << c.text << ": " << e.what();
        }
    }
}

TEST(TemplateErrors, FilesOfOtherKindsAreRefusedByName)
{
    QTemporaryDir dir;
    QByteArray binary("FRF\x02\x00\x01\xff\xfe", 8);
    for (int i = 0; i < 2000; ++i)
        binary += char(i * 7);
    struct Case {
        const char *name;
        QByteArray bytes;
        int line;
        const char *message;
    };
    const Case cases[] = {
        {"binary.frf", binary, 0, "binary file"},
        {"text.frf", QByteArray("Report1 TfrReport\r\nObject Page1\r\n"), 1, "first line must be"},
        {"cp1251.frf", QByteArray("talvora-report 1\nband detail height=5\n  \xf2\xe5\xea\xf1\xf2 x=0\n"), 3,
         "unknown line \"текст\""},
    };
    for (const Case &c : cases) {
        const QString path = WriteFile(dir, QString::fromUtf8(c.name), c.bytes);
        try {
            LoadTemplate(path);
            ADD_FAILURE() << c.name;
        } catch (const TemplateError &e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.what();
            EXPECT_TRUE(e.text().startsWith(path)) << e.what();
        }
    }
    EXPECT_THROW(LoadTemplate(dir.filePath(QStringLiteral("missing.frf"))), TemplateError);
}

TEST(Templates, PicturesAreReadFromTheTemplateFolderOrEmbedded)
{
    QTemporaryDir dir;
    WriteFile(dir, QStringLiteral("logo.png"), QByteArray("PNGDATA"));
    const QString path = WriteFile(dir, QStringLiteral("t.frf"),
                                   QByteArray("talvora-report 1 # comment\nband title height=20\n"
                                              "  picture x=0 y=0 w=20 h=10 file=logo.png\n"
                                              "  picture x=20 y=0 w=20 h=10 data=UE5HREFUQQ==  # the same bytes\n"));
    const Template t = LoadTemplate(path);
    ASSERT_EQ(t.bands.size(), 1u);
    ASSERT_EQ(t.bands[0].objects.size(), 2u);
    EXPECT_EQ(t.bands[0].objects[0].picture, QByteArray("PNGDATA"));
    EXPECT_EQ(t.bands[0].objects[1].picture, QByteArray("PNGDATA"));
}

TEST(Templates, TheShippedTemplatesAreValid)
{
    const QDir shablon(QStringLiteral(PBX_SOURCE_DIR "/shablon"));
    const QStringList files = shablon.entryList({QStringLiteral("*.frf")}, QDir::Files);
    EXPECT_GE(files.size(), 3);
    for (const QString &name : files) {
        try {
            const Template t = LoadTemplate(shablon.filePath(name));
            EXPECT_GE(t.detail + t.summary, 0) << name.toStdString();
        } catch (const TemplateError &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(Templates, TheExamplesOfTheDescriptionAreValid)
{
    QFile readme(QStringLiteral(PBX_SOURCE_DIR "/shablon/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QStringList blocks = QString::fromUtf8(readme.readAll()).split(QStringLiteral("```"));
    QTemporaryDir dir;
    WriteFile(dir, QStringLiteral("logo.png"), QByteArray("PNG"));
    int examples = 0;
    for (const QString &block : blocks) {
        if (!block.startsWith(QStringLiteral("\ntalvora-report 1")))
            continue;
        ++examples;
        try {
            ParseTemplate(block, dir.filePath(QStringLiteral("example.frf")));
        } catch (const TemplateError &e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_EQ(examples, 2);
}
