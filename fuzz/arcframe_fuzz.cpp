// libFuzzer target: the archive server's message reader, the reply handling and the
// login's reading of nonces and proofs must neither crash nor hang, however the bytes
// arrive. The first input byte picks the
// size of the reads; every whole message read, encoded again, gives back exactly
// the bytes it was read from.
#include "administration/archive/core/arcauth.h"
#include "administration/archive/core/arcprotocol.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] % 16;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    archive::ArcFrameReader reader;
    QByteArray again;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        reader.append(stream.mid(at, chunk));
        while (const std::optional<archive::ArcMessage> m = reader.next()) {
            again += archive::EncodeMessage(*m);
            (void)archive::ReplyLogText(*m);
            // A nonce or proof read from the wire is 32 bytes or nothing.
            const std::optional<QByteArray> nonce = archive::ParseArcHex(m->text, archive::ArcNonceBytes);
            if (nonce && nonce->size() != archive::ArcNonceBytes)
                std::abort();
            if (nonce)
                (void)archive::ClientProof(QStringLiteral("fuzz-key-0123456789"), *nonce, *nonce);
            const archive::ArchiveList list = archive::ParseArchiveList(m->text);
            for (const QString &name : list.names)
                (void)archive::FullArchiveDateText(name);
        }
    }
    if (!stream.startsWith(again))
        std::abort();
    if (!reader.broken() && again.size() + reader.pending() != stream.size())
        std::abort();
    return 0;
}
