// Test helper: turns a Standard MIDI File into a Qel file by walking its
// chunks, so that only real chunk tags change, never event data.
//
//   midi_to_qel <in.mid> <out.qel>
//
// Exits 1 when the input is not a well-formed chunk sequence.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: midi_to_qel <in.mid> <out.qel>\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (!in.eof() && in.fail()) {
        std::fprintf(stderr, "midi_to_qel: cannot read %s\n", argv[1]);
        return 1;
    }
    if (bytes.compare(0, 4, "MThd") != 0) {
        std::fprintf(stderr, "midi_to_qel: %s has no MThd header\n", argv[1]);
        return 1;
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {
            std::fprintf(stderr, "midi_to_qel: short chunk at %zu\n", at);
            return 1;
        }
        std::uint32_t length = 0;
        for (int k = 4; k < 8; ++k) {
            length = (length << 8) | static_cast<unsigned char>(bytes[at + k]);
        }
        if (at == 0) {
            bytes.replace(0, 4, "ABhd");
        } else if (bytes.compare(at, 4, "MTrk") == 0) {
            bytes.replace(at, 4, "ABrk");
        }
        if (length > bytes.size() - at - 8) {
            std::fprintf(stderr, "midi_to_qel: chunk at %zu overruns\n", at);
            return 1;
        }
        at += 8 + length;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out.fail() ? 1 : 0;
}
