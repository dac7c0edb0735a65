// Stream cipher of the stored site names: shift registers produce a key stream that is XORed
// onto the data, so the same call enciphers and deciphers. Ciphertext is bytes, never text.
//
//   THSCrypt crypt;                                   // default level, long keys off
//   QByteArray stored = crypt.Processed(plain, key);  // enciphers
//   QByteArray plainAgain = crypt.Processed(stored, key);
//
// The masks and seeds are fixed: every deliverable must produce the same stream, since one
// writes what another reads.
#pragma once

#include <QByteArray>
#include <QtGlobal>

enum TEncryptionLevel {
    elWeak32bit,   // register A alone
    elMedium64bit, // A clocks B or C, keyed from 8 key bytes
    elStrong96bit, // A clocks B or C, keyed from 12 key bytes
};

class THSCrypt
{
public:
    THSCrypt() = default;

    TEncryptionLevel EncryptionLevel = elWeak32bit;
    // Key bytes beyond those that fill the registers advance the generator.
    bool SupportLongKeys = false;

    // XORs every byte of data with the key stream of key; an empty key uses the built-in
    // seeds. The key is used for this call only. The length never changes.
    void Process(QByteArray &data, const QByteArray &key);
    QByteArray Processed(const QByteArray &data, const QByteArray &key);

private:
    struct Register {
        quint32 value = 0;
        quint32 feedback = 0;
        quint32 keep = 0;
        quint32 top = 0;
        // One step; returns the bit that left the register (bit 0 before the step).
        bool Step();
        // Whether the generator can run from this value: a value whose bits all fall out on
        // the first plain shift would leave the register at 0 for good.
        bool Usable(quint32 v) const;
    };

    void ResetRegisters();
    void SetupKey(const QByteArray &key);
    quint8 KeyStreamByte();

    Register A{0, 0x20000003u, 0x7FFFFFFFu, 0x80000000u};
    Register B{0, 0x000000A7u, 0x3FFFFFFFu, 0xC0000000u};
    Register C{0, 0x04000003u, 0x0FFFFFFFu, 0xF0000000u};
};
