// SPDX-License-Identifier: GPL-3.0-or-later
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolRun
{
    int exitCode;
    QString errors;
    QByteArray output;
};

ToolRun compile(const QByteArray &input, const QString &name = QStringLiteral("Table"))
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt"));
    const QString out = dir.filePath(QStringLiteral("out.cpp"));
    QFile file(in);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(input);
    file.close();

    QProcess tool;
    tool.start(QStringLiteral(ORBELON_MAKE_STRING_TABLE), {in, out, name});
    EXPECT_TRUE(tool.waitForFinished(30000));
    QFile result(out);
    QByteArray output;
    if (result.open(QIODevice::ReadOnly))
        output = result.readAll();
    return {tool.exitCode(), QString::fromLocal8Bit(tool.readAllStandardError()).replace(in, QStringLiteral("IN")),
            output};
}

TEST(MakeStringTable, RejectsFaultyLinesNamingTheLine)
{
    const struct
    {
        const char *input;
        const char *error;
    } cases[] = {
        {"1 \"a\"\n1 \"b\"\n", "IN:2: id 1 given twice"},
        {"65536 \"a\"\n", "IN:1: id out of range 0..65535"},
        {"# c\n\n-1 \"a\"\n", "IN:3: expected a decimal id"},
        {"12\"a\"\n", "IN:1: expected a blank after the id"},
        {"12 a\n", "IN:1: expected the text in double quotes"},
        {"12 \"abc\n", "IN:1: missing closing quote"},
        {"12 \"abc\\\n", "IN:1: missing closing quote"},
        {"12 \"a\" b\n", "IN:1: text after the closing quote"},
        {"12 \"\\n\"\n", "IN:1: unknown escape"},
        {"12 \"\\x4\"\n", "IN:1: \\x needs two hex digits"},
        {"12 \"\\x00\"\n", "IN:1: a string cannot hold a zero character"},
        {"12 \"\xc3\xa7\"\n", "IN:1: character outside printable ASCII"},
        {"12 \"a\tb\"\n", "IN:1: character outside printable ASCII"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const ToolRun run = compile(c.input);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.startsWith(QString::fromUtf8(c.error))) << run.errors.toStdString();
    }
}

TEST(MakeStringTable, AcceptsWindowsLineEndsAndSortsById)
{
    const ToolRun run = compile("20 \"b\"\r\n# note\r\n10 \"a\\\\\"\r\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const auto a = run.output.indexOf("{10, std::string_view(\"a\\\\\", 2)}");
    const auto b = run.output.indexOf("{20, std::string_view(\"b\", 1)}");
    EXPECT_GE(a, 0) << run.output.toStdString();
    EXPECT_GT(b, a);
}

TEST(MakeStringTable, RefusesAnInvalidName)
{
    EXPECT_EQ(compile("1 \"a\"\n", QStringLiteral("not a name")).exitCode, 2);
}

} // namespace
