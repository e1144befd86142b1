// SPDX-License-Identifier: GPL-3.0-or-later
// Compiles a string-table text file into a C++ source defining one StringTable.
//
//   MakeStringTable INPUT OUTPUT NAME
//
// INPUT holds one string a line: a decimal id (0..65535), blanks, the text in
// double quotes; \" \\ and \xHH (any 8-bit character but zero) are the only
// escapes, other characters must be printable ASCII. Blank lines and lines
// starting with # are skipped. OUTPUT defines `const StringTable NAME` with
// the strings sorted by id. Any fault stops the build with FILE:LINE: reason.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

struct Fault
{
    int line;
    std::string reason;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void parseLine(const std::string &line, int lineNo, std::map<std::uint16_t, std::string> &table)
{
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size() || line[i] == '#')
        return;

    const std::size_t idStart = i;
    std::uint32_t id = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        id = id * 10 + static_cast<std::uint32_t>(line[i] - '0');
        if (id > UINT16_MAX)
            throw Fault{lineNo, "id out of range 0..65535"};
        ++i;
    }
    if (i == idStart)
        throw Fault{lineNo, "expected a decimal id"};
    if (i == line.size() || !isBlank(line[i]))
        throw Fault{lineNo, "expected a blank after the id"};
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size() || line[i] != '"')
        throw Fault{lineNo, "expected the text in double quotes"};
    ++i;

    std::string text;
    for (;;) {
        if (i == line.size())
            throw Fault{lineNo, "missing closing quote"};
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '"') {
            ++i;
            break;
        }
        if (c == '\\') {
            if (i + 1 == line.size())
                throw Fault{lineNo, "missing closing quote"};
            const char e = line[i + 1];
            if (e == '"' || e == '\\') {
                text += e;
                i += 2;
            } else if (e == 'x') {
                const int hi = i + 2 < line.size() ? hexValue(line[i + 2]) : -1;
                const int lo = i + 3 < line.size() ? hexValue(line[i + 3]) : -1;
                if (hi < 0 || lo < 0)
                    throw Fault{lineNo, "\\x needs two hex digits"};
                if (hi == 0 && lo == 0)
                    throw Fault{lineNo, "a string cannot hold a zero character"};
                text += static_cast<char>(hi * 16 + lo);
                i += 4;
            } else {
                throw Fault{lineNo, "unknown escape"};
            }
            continue;
        }
        if (c < 0x20 || c > 0x7e)
            throw Fault{lineNo, "character outside printable ASCII; write it as \\xHH"};
        text += static_cast<char>(c);
        ++i;
    }
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i != line.size())
        throw Fault{lineNo, "text after the closing quote"};
    if (!table.emplace(static_cast<std::uint16_t>(id), std::move(text)).second)
        throw Fault{lineNo, "id " + std::to_string(id) + " given twice"};
}

std::string cLiteral(const std::string &text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c <= 0x7e) {
            out += ch;
        } else {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out + '"';
}

bool isIdentifier(const std::string &name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || !isIdentifier(argv[3])) {
        std::fprintf(stderr, "usage: MakeStringTable INPUT OUTPUT NAME\n");
        return 2;
    }
    const std::string input = argv[1];
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", input.c_str());
        return 1;
    }

    std::map<std::uint16_t, std::string> table;
    try {
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            parseLine(line, lineNo, table);
        }
    } catch (const Fault &fault) {
        std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), fault.line, fault.reason.c_str());
        return 1;
    }

    const std::string name = argv[3];
    std::ostringstream out;
    out << "// Generated by MakeStringTable from " << input << "; do not edit.\n"
        << "#include \"classic/StringTable.h\"\n\n"
        << "extern const StringTable " << name << ";\n\n";
    if (table.empty()) {
        out << "constinit const StringTable " << name << "{std::span<const StringTable::Entry>{}};\n";
    } else {
        out << "namespace {\nconstexpr StringTable::Entry kEntries[] = {\n";
        for (const auto &[id, text] : table)
            out << "    {" << id << ", std::string_view(" << cLiteral(text) << ", " << text.size() << ")},\n";
        out << "};\n} // namespace\n\n"
            << "constinit const StringTable " << name << "{kEntries};\n";
    }

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
