#include "core/HSCrypt.h"

// Why these masks: on a feedback step the register is not shifted, only XORed with the mask
// shifted right by one and given its top bits. With bit 1 of the mask set, every feedback step
// leaves bit 0 clear, so a plain shift follows; the pair of steps then acts as a maximal-length
// Galois register of 31 (A), 30 (B) or 28 (C) bits, whose taps are the mask's bits 2 and up
// plus the register's forced top bit (x^31+x^28+1, x^30+x^6+x^4+x+1, x^28+x^25+1). Every
// usable start value therefore runs through 2^31-1, 2^30-1 or 2^28-1 states before it
// repeats. A mask without bit 1 would freeze bit 0 at 1 and the stream at all ones.
namespace
{
constexpr quint32 SeedA = 0x6D2B79F5u;
constexpr quint32 SeedB = 0x1B873593u;
constexpr quint32 SeedC = 0x2C1B3C6Du;
constexpr int ExtendedKeyLength = 12;

quint32 BigEndian(const QByteArray &key, int offset)
{
    return (quint32(quint8(key[offset])) << 24) | (quint32(quint8(key[offset + 1])) << 16) |
           (quint32(quint8(key[offset + 2])) << 8) | quint32(quint8(key[offset + 3]));
}

// A short key is stretched to 12 bytes by repeating it; a key whose length is a multiple of 4
// first gets its first byte once more, so that its registers do not all start alike.
QByteArray ExtendKey(QByteArray key)
{
    if (key.size() >= ExtendedKeyLength)
        return key;
    if (key.size() % 4 == 0)
        key.append(key[0]);
    for (qsizetype i = 0; key.size() < ExtendedKeyLength; ++i)
        key.append(key[i]);
    return key;
}
} // namespace

bool THSCrypt::Register::Step()
{
    if (value & 1u) {
        value = (value ^ (feedback >> 1)) | top;
        return true;
    }
    value = (value >> 1) & keep;
    return false;
}

bool THSCrypt::Register::Usable(quint32 v) const
{
    return (v & ((keep << 1) | 1u)) != 0;
}

void THSCrypt::ResetRegisters()
{
    switch (EncryptionLevel) {
    case elWeak32bit:
        A.value = B.value = C.value = SeedA;
        break;
    case elMedium64bit:
        A.value = SeedA;
        B.value = C.value = SeedB;
        break;
    case elStrong96bit:
        A.value = SeedA;
        B.value = SeedB;
        C.value = SeedC;
        break;
    }
}

void THSCrypt::SetupKey(const QByteArray &key)
{
    const QByteArray k = ExtendKey(key);
    A.value = BigEndian(k, 0);
    B.value = EncryptionLevel == elWeak32bit ? A.value : BigEndian(k, 4);
    C.value = EncryptionLevel == elStrong96bit ? BigEndian(k, 8) : B.value;

    // A register that could not run takes a seed (for a register of 0, exactly the rule of
    // the stored data; the other unusable values would otherwise give a stream of zeros).
    if (!A.Usable(A.value))
        A.value = SeedA;
    if (!B.Usable(B.value))
        B.value = EncryptionLevel != elWeak32bit ? SeedB : A.value;
    if (!B.Usable(B.value))
        B.value = SeedB;
    if (!C.Usable(C.value))
        C.value = EncryptionLevel == elStrong96bit ? SeedC : B.value;
    if (!C.Usable(C.value))
        C.value = SeedC;

    if (SupportLongKeys) {
        const int used = EncryptionLevel == elWeak32bit     ? 4
                         : EncryptionLevel == elMedium64bit ? 8
                                                            : 12;
        for (qsizetype i = used; i < k.size(); ++i)
            KeyStreamByte();
    }
}

quint8 THSCrypt::KeyStreamByte()
{
    quint8 out = 0;
    if (EncryptionLevel == elWeak32bit) {
        for (int i = 0; i < 8; ++i)
            out = quint8((out << 1) | (A.Step() ? 1 : 0));
        return out;
    }
    bool b = B.value & 1u;
    bool c = C.value & 1u;
    for (int i = 0; i < 8; ++i) {
        if (A.Step())
            b = B.Step();
        else
            c = C.Step();
        out = quint8((out << 1) | ((b != c) ? 1 : 0));
    }
    return out;
}

void THSCrypt::Process(QByteArray &data, const QByteArray &key)
{
    if (key.isEmpty())
        ResetRegisters();
    else
        SetupKey(key);
    for (char &ch : data)
        ch = char(quint8(ch) ^ KeyStreamByte());
}

QByteArray THSCrypt::Processed(const QByteArray &data, const QByteArray &key)
{
    QByteArray copy = data;
    Process(copy, key);
    return copy;
}
