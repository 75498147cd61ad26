#pragma once
// The streamed form of the atomic save (see atomic_file.h): the same temporary file, checked
// writes, fdatasync, rename and folder sync, with the contents made while writing, so that a
// file of any size is saved from a buffer of a few MiB.
#include "platform/atomic_file.h"

#include <QByteArrayView>

#include <functional>

namespace trv {

// Where a streamed save writes: the chunks go to the temporary file in order, each write
// checked. rewrite() puts bytes over a part already written (a length or a size in a header
// known only at the end). Both answer false once a write has failed; the save then fails.
class SaveStream
{
public:
    virtual bool write(QByteArrayView chunk) = 0;
    virtual bool rewrite(qint64 offset, QByteArrayView bytes) = 0;
    virtual qint64 written() const = 0;

protected:
    ~SaveStream() = default;
};

// `produce` writes every chunk into the stream and answers an empty text, or the reason it
// could not make them (Russian), which fails the save.
SaveResult saveFileAtomically(const QString &path, const std::function<QString(SaveStream &)> &produce);

} // namespace trv
