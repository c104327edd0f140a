# Batch oracle for the pb tests: one python3-protobuf process answers every request.
# usage: /usr/bin/python3 oracle.py SET.pb < requests > answers
# Each request line is "<op> <full.type.name> <hex> [<hex>]"; every answer is one line.
#   encode T <hex text>          -> hex of the serialized message
#   check  T <hex bytes> <hex text> -> "ok", or "diff <one-line text of the bytes>"
import sys
from google.protobuf import descriptor_pb2, descriptor_pool, message_factory, text_format

fds = descriptor_pb2.FileDescriptorSet.FromString(open(sys.argv[1], "rb").read())
pool = descriptor_pool.DescriptorPool()
for f in fds.file:
    pool.Add(f)
classes = {}


def cls(name):
    if name not in classes:
        d = pool.FindMessageTypeByName(name)
        if hasattr(message_factory, "GetMessageClass"):
            classes[name] = message_factory.GetMessageClass(d)
        else:
            classes[name] = message_factory.MessageFactory(pool).GetPrototype(d)
    return classes[name]


def field(parts, i):
    # "-" stands for an empty value
    return b"" if len(parts) <= i or parts[i] == "-" else bytes.fromhex(parts[i])


for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    op, name = parts[0], parts[1]
    M = cls(name)
    try:
        if op == "encode":
            m = text_format.Parse(field(parts, 2).decode("utf-8"), M())
            print(m.SerializeToString().hex())
        else:
            got = M.FromString(field(parts, 2))
            want = text_format.Parse(field(parts, 3).decode("utf-8"), M())
            print("ok" if got == want else "diff " + text_format.MessageToString(got, as_one_line=True))
    except Exception as e:  # one bad request must not hide the others
        print("error " + str(e).replace("\n", " "))
