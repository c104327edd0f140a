#!/usr/bin/python3
"""Protobuf oracle for the tests: converts between wire bytes and text format with Debian's
python3-protobuf, given a descriptor set written by `protoc -o SET --include_imports`.

    pboracle.py SET MESSAGE decode < bytes > text
    pboracle.py SET MESSAGE encode < text  > bytes
"""
import sys

from google.protobuf import descriptor_pb2, descriptor_pool, message_factory, text_format


def message_class(set_path, full_name):
    files = descriptor_pb2.FileDescriptorSet()
    with open(set_path, "rb") as f:
        files.ParseFromString(f.read())
    pool = descriptor_pool.DescriptorPool()
    for file in files.file:
        pool.Add(file)
    descriptor = pool.FindMessageTypeByName(full_name)
    if hasattr(message_factory, "GetMessageClass"):
        return message_factory.GetMessageClass(descriptor)
    return message_factory.MessageFactory(pool).GetPrototype(descriptor)


def main(argv):
    if len(argv) != 4 or argv[3] not in ("decode", "encode"):
        sys.stderr.write(__doc__)
        return 2
    cls = message_class(argv[1], argv[2])
    if argv[3] == "decode":
        message = cls()
        message.ParseFromString(sys.stdin.buffer.read())
        sys.stdout.write(text_format.MessageToString(message, as_utf8=False))
    else:
        message = text_format.Parse(sys.stdin.read(), cls())
        sys.stdout.buffer.write(message.SerializeToString())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
