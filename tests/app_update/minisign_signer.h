// Signs test packages with the real minisign program: with the development key tools/keys/updater-dev.key
// (whose public half is this build's default updater key) or a key pair made in the test, in the legacy or
// the prehashed form, with a trusted comment of the test's choice.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/child_process.h"
#include "firmware/catalogue_test_support.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace vkt::testing {

class MinisignSigner {
  public:
    enum class Form { Legacy, Prehashed };

    static MinisignSigner development() {
        auto keys = source_tree() / "tools" / "keys";
        return MinisignSigner(keys / "updater-dev.key", keys / "updater-dev.pub");
    }
    // A fresh key pair, made with `minisign -G` in `folder`.
    static MinisignSigner generated(const std::filesystem::path& folder) {
        auto secret = folder / "other.key";
        auto public_key = folder / "other.pub";
        run({VKT_MINISIGN_PROGRAM, "-G", "-W", "-f", "-p", public_key.string(), "-s", secret.string()});
        return MinisignSigner(secret, public_key);
    }

    // The build setting's form: base64 of the whole public key file.
    std::string public_key_setting() const { return to_base64(read(public_key_)); }

    // The signature as an update file carries it: base64 of the whole signature file.
    std::string sign(std::string_view package, std::string_view trusted_comment,
                     Form form = Form::Prehashed) const {
        TempDir folder;
        auto file = folder.path() / "package";
        auto signature = folder.path() / "package.minisig";
        std::ofstream(file, std::ios::binary) << package;
        std::vector<std::string> argv{VKT_MINISIGN_PROGRAM,
                                      "-S",
                                      "-s",
                                      secret_.string(),
                                      "-m",
                                      file.string(),
                                      "-x",
                                      signature.string(),
                                      "-t",
                                      std::string(trusted_comment)};
        if (form == Form::Legacy) argv.insert(argv.begin() + 2, "-l");
        run(argv);
        return to_base64(read(signature));
    }

    static std::string read(const std::filesystem::path& path) {
        std::ifstream stream(path, std::ios::binary);
        if (!stream) throw std::runtime_error("cannot read " + path.string());
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

  private:
    MinisignSigner(std::filesystem::path secret, std::filesystem::path public_key)
        : secret_(std::move(secret)), public_key_(std::move(public_key)) {}

    static void run(const std::vector<std::string>& argv) {
        auto result = core::run_child(argv);
        if (result.start_error || result.exit_code != 0)
            throw std::runtime_error("minisign failed: " + result.standard_error);
    }

    std::filesystem::path secret_;
    std::filesystem::path public_key_;
};

}  // namespace vkt::testing
