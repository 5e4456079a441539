// embed_files <folder> <output.cpp>
//
// Writes a C++ source that defines vkt::core::find_embedded_file() (see embedded_files.h) over every file
// below <folder>. Runs at build time on the host, so it depends on nothing but the standard library.
//
// File contents become string literals: the compiler reads them far faster than brace lists of numbers,
// and an explicit length keeps NUL bytes. The output is rewritten only when its text changes, so an
// unchanged interface does not recompile and relink the program.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct File {
    std::string path;  // below the folder, '/'-separated
    std::string bytes;
};

std::string_view mime_type(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".map", "application/json; charset=utf-8"},
        {".webmanifest", "application/manifest+json; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
    };
    std::string name(path.substr(path.rfind('/') + 1));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        std::string_view extension = std::string_view(name).substr(dot);
        for (const auto& [known, type] : kTypes) {
            if (extension == known) return type;
        }
    }
    return "application/octet-stream";
}

// Printable ASCII stays as it is, so that text files remain readable in the output; anything else takes
// a three-digit octal escape, which a following digit cannot extend. '?' is escaped so that no sequence
// reads as a trigraph under any language mode.
void append_literal(std::string& out, std::string_view bytes) {
    constexpr std::size_t kLineWidth = 120;
    out += '"';
    std::size_t column = 0;
    for (unsigned char c : bytes) {
        if (column >= kLineWidth) {
            out += "\"\n    \"";
            column = 0;
        }
        if (c == '"' || c == '\\' || c == '?') {
            out += '\\';
            out += static_cast<char>(c);
            column += 2;
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            column += 1;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
            column += 4;
        }
    }
    out += '"';
}

// A backslash at the end of a comment would splice the next line into it.
std::string comment_text(std::string text) {
    for (char& c : text) {
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            c = '_';
    }
    return text;
}

std::string generate(const std::vector<File>& files) {
    std::string out;
    out += "// Written by embed_files at build time; edits are lost.\n";
    out += "#include <algorithm>\n#include <array>\n\n#include \"embedded_files.h\"\n\n";
    // Long literals are the point here; ISO C++ only promises compilers take 65,536 characters.
    out += "#if defined(__GNUC__)\n#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n#endif\n\n";
    out += "namespace vkt::core {\nnamespace {\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out += "// " + comment_text(files[i].path) + "\n";
        out += "constexpr char kFile" + std::to_string(i) + "[] =\n    ";
        append_literal(out, files[i].bytes);
        out += ";\n\n";
    }
    // Sorted by path for the binary search below.
    out += "constexpr std::array<EmbeddedFile, " + std::to_string(files.size()) + "> kFiles{{\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out += "    {";
        append_literal(out, files[i].path);
        out += ", \"" + std::string(mime_type(files[i].path)) + "\", {kFile" + std::to_string(i) + ", " +
               std::to_string(files[i].bytes.size()) + "}},\n";
    }
    out += "}};\n\n}  // namespace\n\n";
    out += "const EmbeddedFile* find_embedded_file(std::string_view path) {\n";
    out += "    auto found = std::lower_bound(kFiles.begin(), kFiles.end(), path,\n";
    out +=
        "                                  [](const EmbeddedFile& file, std::string_view p) { return "
        "file.path < p; });\n";
    out += "    return found != kFiles.end() && found->path == path ? &*found : nullptr;\n";
    out += "}\n\n}  // namespace vkt::core\n";
    return out;
}

std::vector<File> read_folder(const fs::path& folder) {
    std::vector<File> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + entry.path().string());
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files.push_back({entry.path().lexically_relative(folder).generic_string(), std::move(bytes).str()});
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
    return files;
}

bool same_as_file(const fs::path& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string current((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return current == text;
}

// Through a temporary file and a rename, so that an interrupted build never leaves half a source behind.
void write_file(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: embed_files <folder> <output.cpp>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path output = argv[2];
    try {
        if (!fs::is_directory(folder)) throw std::runtime_error(folder.string() + " is not a folder");
        const std::string text = generate(read_folder(folder));
        if (!same_as_file(output, text)) write_file(output, text);
    } catch (const std::exception& error) {
        std::cerr << "embed_files: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
