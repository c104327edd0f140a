#!/usr/bin/python3
# Writes a C file holding the FileDescriptorSet of google/protobuf/descriptor.proto, taken
# from the protobuf runtime installed on the build machine, so every environment has it.
import sys
from google.protobuf import descriptor_pb2

file_proto = descriptor_pb2.FileDescriptorProto()
descriptor_pb2.DESCRIPTOR.CopyToProto(file_proto)
fds = descriptor_pb2.FileDescriptorSet()
fds.file.append(file_proto)
data = fds.SerializeToString()
with open(sys.argv[1], "w") as out:
    out.write("/* Generated at build time: descriptor.proto as a FileDescriptorSet. */\n")
    out.write("#include <stddef.h>\n")
    out.write("extern const unsigned char pbcDescriptorSet[];\nextern const size_t pbcDescriptorSetSize;\n")
    out.write("const unsigned char pbcDescriptorSet[] = {\n")
    for i in range(0, len(data), 16):
        out.write("  " + ", ".join(str(b) for b in data[i:i + 16]) + ",\n")
    out.write("};\nconst size_t pbcDescriptorSetSize = %d;\n" % len(data))
