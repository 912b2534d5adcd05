#!/usr/bin/python3
"""The person-mask converter on the npm package's networks: the graph it writes (its input and
output, the weights made single precision, no operator left unknown), and what it says of files
it cannot convert: cut short, of another kind, with an operator it does not know.

    tst_tflite_to_onnx.py TOOLS_FOLDER NPM_PACKAGE_FOLDER
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

import onnx

TOOLS, PACKAGE = sys.argv[1], sys.argv[2]
sys.path.insert(0, TOOLS)
import tflite_reader  # noqa: E402


def convert(data):
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.tflite"), os.path.join(d, "out.onnx")
        with open(src, "wb") as f:
            f.write(data)
        run = subprocess.run([sys.executable, os.path.join(TOOLS, "tflite_to_onnx.py"), src, dst],
                             capture_output=True, text=True, timeout=120)
        model = onnx.load(dst) if run.returncode == 0 else None
        return run.returncode, run.stderr, model


def network(name):
    with open(os.path.join(PACKAGE, name), "rb") as f:
        return f.read()


class TfliteToOnnx(unittest.TestCase):
    def test_networks_convert(self):
        for name, h, w in (("selfie_segmentation.tflite", 256, 256), ("selfie_segmentation_landscape.tflite", 144, 256)):
            with self.subTest(name=name):
                rc, err, model = convert(network(name))
                self.assertEqual(rc, 0, err)
                dims = lambda v: [d.dim_value for d in v.type.tensor_type.shape.dim]
                self.assertEqual([(i.name, dims(i)) for i in model.graph.input], [("input", [1, 3, h, w])])
                self.assertEqual([(o.name, dims(o)) for o in model.graph.output], [("mask", [1, 1, h, w])])
                self.assertTrue(all(t.data_type == onnx.TensorProto.FLOAT for t in model.graph.initializer
                                    if t.dims and len(t.dims) > 1))
                ops = {n.op_type for n in model.graph.node}
                self.assertIn("ConvTranspose", ops)
                self.assertLessEqual(ops, {"Conv", "ConvTranspose", "Relu", "Clip", "HardSwish", "Sigmoid", "Add",
                                           "Mul", "GlobalAveragePool", "AveragePool", "Resize", "Identity"})

    def test_refusals(self):
        good = network("selfie_segmentation.tflite")
        # The first operator code's builtin code (field 3) turned into one the converter lacks.
        model = tflite_reader.Table(good, struct.unpack_from("<I", good, 0)[0])
        code = model.vector_tables(1)[0]
        at = code.pos + code.fields[3]
        unknown = good[:at] + struct.pack("<i", 99) + good[at + 4:]
        for what, data, says in (("cut short", good[:100000], "outside the file"),
                                 ("not a network", b"PK\x03\x04 a zip, say", "not a TensorFlow Lite model"),
                                 ("empty", b"", "too short"),
                                 ("an unknown operator", unknown, "BUILTIN_99 is not supported")):
            with self.subTest(what=what):
                rc, err, _ = convert(data)
                self.assertEqual(rc, 1)
                self.assertIn(says, err)
                self.assertNotIn("Traceback", err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
