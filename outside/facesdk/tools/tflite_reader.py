"""Reads a TensorFlow Lite model file: its tensors, buffers and operators, straight from the
FlatBuffers bytes (the subset of the format's schema that a plain inference graph uses).

FlatBuffers in brief: every offset is little-endian; a table starts with a signed 32-bit
distance back to its vtable, whose 16-bit entries give each field's place in the table
(0: absent, the default holds); a field that refers to a string, vector or table holds an
unsigned 32-bit distance forward from the field itself; a vector starts with its length.
"""

import struct

import numpy as np

# TensorType
FLOAT32, FLOAT16, INT32, UINT8, INT64, STRING, BOOL, INT16, COMPLEX64, INT8, FLOAT64 = range(11)
NUMPY_TYPES = {
    FLOAT32: np.float32, FLOAT16: np.float16, INT32: np.int32, UINT8: np.uint8,
    INT64: np.int64, BOOL: np.bool_, INT16: np.int16, INT8: np.int8, FLOAT64: np.float64,
}

# BuiltinOperator codes of the operators a converter may meet.
BUILTIN = {
    0: "ADD", 1: "AVERAGE_POOL_2D", 2: "CONCATENATION", 3: "CONV_2D", 4: "DEPTHWISE_CONV_2D",
    6: "DEQUANTIZE", 14: "LOGISTIC", 17: "MAX_POOL_2D", 18: "MUL", 19: "RELU", 21: "RELU6",
    22: "RESHAPE", 23: "RESIZE_BILINEAR", 32: "CUSTOM", 34: "PAD", 40: "MEAN", 41: "SUB",
    117: "HARD_SWISH",
}


class FormatError(ValueError):
    pass


class Table:
    """One FlatBuffers table inside `buf` at `pos`."""

    def __init__(self, buf, pos):
        if pos < 0 or pos + 4 > len(buf):
            raise FormatError("table outside the file")
        self.buf = buf
        self.pos = pos
        vt = pos - struct.unpack_from("<i", buf, pos)[0]
        if vt < 0 or vt + 4 > len(buf):
            raise FormatError("vtable outside the file")
        vt_size = struct.unpack_from("<H", buf, vt)[0]
        if vt_size < 4 or vt + vt_size > len(buf):
            raise FormatError("bad vtable")
        self.fields = struct.unpack_from("<%dH" % ((vt_size - 4) // 2), buf, vt + 4)

    def _field(self, index):
        if index >= len(self.fields) or self.fields[index] == 0:
            return None
        at = self.pos + self.fields[index]
        if at >= len(self.buf):
            raise FormatError("field outside the file")
        return at

    def scalar(self, index, fmt, default=0):
        at = self._field(index)
        return default if at is None else struct.unpack_from("<" + fmt, self.buf, at)[0]

    def _target(self, index):
        at = self._field(index)
        if at is None:
            return None
        target = at + struct.unpack_from("<I", self.buf, at)[0]
        if target + 4 > len(self.buf):
            raise FormatError("reference outside the file")
        return target

    def table(self, index):
        target = self._target(index)
        return None if target is None else Table(self.buf, target)

    def string(self, index):
        target = self._target(index)
        if target is None:
            return ""
        n = struct.unpack_from("<I", self.buf, target)[0]
        return self.buf[target + 4:target + 4 + n].decode("utf-8", "replace")

    def vector_bytes(self, index):
        target = self._target(index)
        if target is None:
            return b""
        n = struct.unpack_from("<I", self.buf, target)[0]
        if target + 4 + n > len(self.buf):
            raise FormatError("vector outside the file")
        return self.buf[target + 4:target + 4 + n]

    def vector_scalars(self, index, fmt):
        target = self._target(index)
        if target is None:
            return []
        n = struct.unpack_from("<I", self.buf, target)[0]
        size = struct.calcsize("<" + fmt)
        if target + 4 + n * size > len(self.buf):
            raise FormatError("vector outside the file")
        return list(struct.unpack_from("<%d%s" % (n, fmt), self.buf, target + 4))

    def vector_tables(self, index):
        target = self._target(index)
        if target is None:
            return []
        n = struct.unpack_from("<I", self.buf, target)[0]
        out = []
        for i in range(n):
            at = target + 4 + 4 * i
            out.append(Table(self.buf, at + struct.unpack_from("<I", self.buf, at)[0]))
        return out


class Tensor:
    def __init__(self, index, shape, dtype, name, data):
        self.index = index
        self.shape = shape
        self.dtype = dtype
        self.name = name
        self.data = data  # numpy array of a constant tensor, else None


class Operator:
    def __init__(self, name, custom, inputs, outputs, options, custom_options):
        self.name = name          # BUILTIN name, or "CUSTOM"
        self.custom = custom      # custom_code of a custom operator
        self.inputs = inputs      # tensor indices, -1 for an optional input left out
        self.outputs = outputs
        self.options = options    # the builtin options table, or None
        self.custom_options = custom_options


class Model:
    def __init__(self, tensors, inputs, outputs, operators):
        self.tensors = tensors
        self.inputs = inputs
        self.outputs = outputs
        self.operators = operators


def read(data):
    """The first subgraph of a .tflite file's bytes."""
    if len(data) < 8:
        raise FormatError("too short for a model")
    if data[4:8] != b"TFL3":
        raise FormatError("not a TensorFlow Lite model (no TFL3 identifier)")
    model = Table(data, struct.unpack_from("<I", data, 0)[0])
    # Model: 0 version, 1 operator_codes, 2 subgraphs, 3 description, 4 buffers
    codes = []
    for oc in model.vector_tables(1):
        # OperatorCode: 0 deprecated_builtin_code (byte), 1 custom_code, 2 version, 3 builtin_code
        deprecated = oc.scalar(0, "b")
        code = max(deprecated, oc.scalar(3, "i"))
        codes.append((code, oc.string(1)))
    buffers = [b.vector_bytes(0) for b in model.vector_tables(4)]
    subgraphs = model.vector_tables(2)
    if not subgraphs:
        raise FormatError("the model has no subgraph")
    sg = subgraphs[0]
    tensors = []
    # SubGraph: 0 tensors, 1 inputs, 2 outputs, 3 operators, 4 name
    for i, t in enumerate(sg.vector_tables(0)):
        # Tensor: 0 shape, 1 type, 2 buffer, 3 name, 4 quantization
        shape = t.vector_scalars(0, "i")
        dtype = t.scalar(1, "b")
        buf_index = t.scalar(2, "I")
        raw = buffers[buf_index] if buf_index < len(buffers) else b""
        array = None
        if raw:
            if dtype not in NUMPY_TYPES:
                raise FormatError("tensor %d: constant of type %d" % (i, dtype))
            array = np.frombuffer(raw, dtype=NUMPY_TYPES[dtype]).reshape(shape if shape else ())
        tensors.append(Tensor(i, shape, dtype, t.string(3), array))
    operators = []
    for op in sg.vector_tables(3):
        # Operator: 0 opcode_index, 1 inputs, 2 outputs, 3 builtin_options_type,
        # 4 builtin_options, 5 custom_options
        code, custom = codes[op.scalar(0, "I")]
        name = BUILTIN.get(code, "BUILTIN_%d" % code)
        operators.append(Operator(name, custom, op.vector_scalars(1, "i"), op.vector_scalars(2, "i"),
                                  op.table(4), op.vector_bytes(5)))
    return Model(tensors, sg.vector_scalars(1, "i"), sg.vector_scalars(2, "i"), operators)
