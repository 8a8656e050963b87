// tt-config: encrypts the readable build settings into the packaged "ClientConfig" asset
// (Base64 of DES-CBC, PKCS#7), with the key resource the game reads them back with.
//   tt-config <settings.json> <DESKey.json> <out ClientConfig.txt>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/codec.h"
#include "json/json.h"

namespace {

// Returns false only when the file cannot be opened; an empty file gives an empty string. Binary
// mode keeps the bytes as they are, line endings included.
bool ReadFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    out = buf.str();
    return true;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "tt-config: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using CorePlugin::Data::Json::JObject;
    if (argc != 4) return Fail("usage: tt-config <settings.json> <DESKey.json> <out>");
    std::string settingsText, keyText;
    if (!ReadFile(argv[1], settingsText)) return Fail(std::string("cannot read ") + argv[1]);
    if (!ReadFile(argv[2], keyText)) return Fail(std::string("cannot read ") + argv[2]);

    auto settings = JObject::OptParse(settingsText, nullptr);
    if (!settings) return Fail(std::string(argv[1]) + " is not a JSON object");
    auto keys = JObject::OptParse(keyText, nullptr);
    std::string key = keys["key"]->OptString(), iv = keys["iv"]->OptString();
    // size() counts bytes, so a non-ASCII character counts more than once. DES takes an 8-byte
    // key, and CBC an iv of one 8-byte block.
    if (key.size() != 8 || iv.size() != 8) return Fail("the DES key and iv must be 8 characters");

    try {
        // The text encrypted is the parsed object written out again, not the bytes of the settings
        // file.
        std::string cipher = Engine::Codec::DesCbcEncrypt(settings->ToString(), key, iv);
        std::string text = Engine::Codec::Base64Encode(cipher);
        // The result goes to a temporary file beside the target and is renamed at the end, so a
        // failed write leaves an earlier asset untouched.
        std::string tmp = std::string(argv[3]) + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << text;
            // Flushing here brings a write error to light; the destructor would swallow it. The
            // block then closes the file before the rename.
            if (!out.flush()) return Fail(std::string("cannot write ") + tmp);
        }
        if (std::rename(tmp.c_str(), argv[3]) != 0)
            return Fail(std::string("cannot write ") + argv[3]);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return 0;
}
