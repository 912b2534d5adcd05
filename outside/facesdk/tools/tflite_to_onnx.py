#!/usr/bin/python3
"""Converts a TensorFlow Lite image network (convolutions, pools, element-wise operations,
bilinear resizes and the transposed convolution of the person-mask networks) into an ONNX graph
that OpenCV's DNN module reads.

    tflite_to_onnx.py IN.tflite OUT.onnx

TensorFlow Lite keeps images as NHWC, ONNX as NCHW: every 4-D tensor of the graph is laid out
NCHW here, constants are turned to match, and half-precision weights are made single precision.
The graph's input is "input" (1x3xHxW, RGB in 0..1 as the network was trained), its output
"mask" (1x1xHxW). Exits 1 with a message for any operator or layout it does not know.
"""

import struct
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

import tflite_reader as tfl

OPSET = 14

# Padding and ActivationFunctionType of the TensorFlow Lite schema.
SAME, VALID = 0, 1
ACT_NONE, ACT_RELU, ACT_RELU_N1_TO_1, ACT_RELU6 = 0, 1, 2, 3


class ConvertError(Exception):
    pass


class Converter:
    def __init__(self, model):
        self.m = model
        self.nodes = []
        self.initializers = []
        self.names = {}       # tensor index -> ONNX name of its value
        self.constants = {}   # tensor index -> numpy value (after DEQUANTIZE)
        self.serial = 0

    # -- names and constants

    def fresh(self, hint):
        self.serial += 1
        return "%s_%d" % (hint, self.serial)

    def const(self, array, hint="c"):
        name = self.fresh(hint)
        self.initializers.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def constant_of(self, index):
        if index in self.constants:
            return self.constants[index]
        data = self.m.tensors[index].data
        if data is None:
            return None
        return data.astype(np.float32) if data.dtype == np.float16 else data

    def value(self, index):
        """The ONNX name of a tensor used as an activation input (constants become NCHW)."""
        if index in self.names:
            return self.names[index]
        c = self.constant_of(index)
        if c is None:
            raise ConvertError("tensor %d (%s) is used before it is made" % (index, self.m.tensors[index].name))
        if c.ndim == 4:
            c = c.transpose(0, 3, 1, 2)
        elif c.ndim == 1 and c.size > 1:
            c = c.reshape(1, -1, 1, 1)
        name = self.const(c.astype(np.float32) if c.dtype.kind == "f" else c, "k")
        self.names[index] = name
        return name

    def shape(self, index):
        return self.m.tensors[index].shape

    def node(self, op, inputs, outputs, **attrs):
        self.nodes.append(helper.make_node(op, inputs, outputs, name=self.fresh(op), **attrs))

    def activation(self, act, name, out_index):
        """Applies a fused activation to `name` and binds the result to the output tensor."""
        out = "t%d" % out_index
        if act == ACT_NONE:
            self.node("Identity", [name], [out])
        elif act == ACT_RELU:
            self.node("Relu", [name], [out])
        elif act == ACT_RELU6:
            self.node("Clip", [name, self.const(np.array(0, np.float32)), self.const(np.array(6, np.float32))], [out])
        elif act == ACT_RELU_N1_TO_1:
            self.node("Clip", [name, self.const(np.array(-1, np.float32)), self.const(np.array(1, np.float32))], [out])
        else:
            raise ConvertError("fused activation %d" % act)
        self.names[out_index] = out

    @staticmethod
    def same_pads(size, kernel, stride, dilation=1):
        """TensorFlow's SAME padding of one axis: (before, after); the odd pixel goes after."""
        out = -(-size // stride)
        total = max((out - 1) * stride + (kernel - 1) * dilation + 1 - size, 0)
        return total // 2, total - total // 2

    def pads(self, padding, in_shape, kh, kw, sh, sw, dh=1, dw=1):
        if padding == VALID:
            return [0, 0, 0, 0]
        if padding != SAME:
            raise ConvertError("padding %d" % padding)
        top, bottom = self.same_pads(in_shape[1], kh, sh, dh)
        left, right = self.same_pads(in_shape[2], kw, sw, dw)
        return [top, left, bottom, right]

    # -- operators

    def op_DEQUANTIZE(self, op):
        c = self.constant_of(op.inputs[0])
        if c is None:
            raise ConvertError("DEQUANTIZE of a tensor that is not constant")
        self.constants[op.outputs[0]] = c.astype(np.float32)

    def conv_weights(self, op, depthwise):
        w = self.constant_of(op.inputs[1])
        if w is None:
            raise ConvertError("convolution with weights that are not constant")
        bias = self.constant_of(op.inputs[2]) if len(op.inputs) > 2 and op.inputs[2] >= 0 else None
        # TensorFlow Lite: OHWI, depthwise 1HW(C*multiplier); ONNX: OIHW, depthwise (C*m)1HW.
        w = w.transpose(3, 0, 1, 2) if depthwise else w.transpose(0, 3, 1, 2)
        inputs = [self.value(op.inputs[0]), self.const(w.astype(np.float32), "w")]
        if bias is not None:
            inputs.append(self.const(bias.astype(np.float32), "b"))
        return inputs, w

    def op_CONV_2D(self, op):
        o = op.options
        padding, sw, sh, act = o.scalar(0, "b"), o.scalar(1, "i"), o.scalar(2, "i"), o.scalar(3, "b")
        dw, dh = o.scalar(4, "i", 1), o.scalar(5, "i", 1)
        inputs, w = self.conv_weights(op, False)
        kh, kw = w.shape[2], w.shape[3]
        tmp = self.fresh("conv")
        self.node("Conv", inputs, [tmp], kernel_shape=[kh, kw], strides=[sh, sw], dilations=[dh, dw],
                  pads=self.pads(padding, self.shape(op.inputs[0]), kh, kw, sh, sw, dh, dw))
        self.activation(act, tmp, op.outputs[0])

    def op_DEPTHWISE_CONV_2D(self, op):
        o = op.options
        padding, sw, sh = o.scalar(0, "b"), o.scalar(1, "i"), o.scalar(2, "i")
        act, dw, dh = o.scalar(4, "b"), o.scalar(5, "i", 1), o.scalar(6, "i", 1)
        channels = self.shape(op.inputs[0])[3]
        inputs, w = self.conv_weights(op, True)
        kh, kw = w.shape[2], w.shape[3]
        tmp = self.fresh("dwconv")
        self.node("Conv", inputs, [tmp], kernel_shape=[kh, kw], strides=[sh, sw], dilations=[dh, dw],
                  group=channels, pads=self.pads(padding, self.shape(op.inputs[0]), kh, kw, sh, sw, dh, dw))
        self.activation(act, tmp, op.outputs[0])

    def op_CUSTOM(self, op):
        if op.custom != "Convolution2DTransposeBias":
            raise ConvertError("custom operator %r" % op.custom)
        # Its options are the C struct {int padding (1 SAME, 2 VALID); int stride_w; int stride_h}.
        if len(op.custom_options) < 12:
            raise ConvertError("Convolution2DTransposeBias without its options")
        padding, sw, sh = np.frombuffer(op.custom_options[:12], dtype="<i4")
        w = self.constant_of(op.inputs[1])
        bias = self.constant_of(op.inputs[2])
        if w is None or bias is None:
            raise ConvertError("Convolution2DTransposeBias with weights that are not constant")
        # OHWI to ONNX ConvTranspose's IOHW.
        w = w.transpose(3, 0, 1, 2)
        kh, kw = w.shape[2], w.shape[3]
        in_shape, out_shape = self.shape(op.inputs[0]), self.shape(op.outputs[0])
        pads = []
        for axis, (k, s) in enumerate(((kh, sh), (kw, sw))):
            total = (in_shape[1 + axis] - 1) * s + k - out_shape[1 + axis]
            if total < 0 or (padding == 2 and total != 0):
                raise ConvertError("Convolution2DTransposeBias output size")
            pads.append((total // 2, total - total // 2))
        out = "t%d" % op.outputs[0]
        self.node("ConvTranspose",
                  [self.value(op.inputs[0]), self.const(w.astype(np.float32), "w"), self.const(bias.astype(np.float32), "b")],
                  [out], kernel_shape=[int(kh), int(kw)], strides=[int(sh), int(sw)],
                  pads=[pads[0][0], pads[1][0], pads[0][1], pads[1][1]])
        self.names[op.outputs[0]] = out

    def pool(self, op, onnx_op):
        o = op.options
        padding, sw, sh, fw, fh, act = (o.scalar(0, "b"), o.scalar(1, "i"), o.scalar(2, "i"), o.scalar(3, "i"),
                                        o.scalar(4, "i"), o.scalar(5, "b"))
        in_shape = self.shape(op.inputs[0])
        tmp = self.fresh("pool")
        if onnx_op == "AveragePool" and fh == in_shape[1] and fw == in_shape[2]:
            self.node("GlobalAveragePool", [self.value(op.inputs[0])], [tmp])
        else:
            pads = self.pads(padding, in_shape, fh, fw, sh, sw)
            attrs = {"kernel_shape": [fh, fw], "strides": [sh, sw], "pads": pads}
            if onnx_op == "AveragePool":
                attrs["count_include_pad"] = 0  # TensorFlow averages over the pixels inside only
            self.node(onnx_op, [self.value(op.inputs[0])], [tmp], **attrs)
        self.activation(act, tmp, op.outputs[0])

    def op_AVERAGE_POOL_2D(self, op):
        self.pool(op, "AveragePool")

    def op_MAX_POOL_2D(self, op):
        self.pool(op, "MaxPool")

    def op_MEAN(self, op):
        axes = self.constant_of(op.inputs[1])
        keep = op.options.scalar(0, "b") if op.options else 0
        in_shape = self.shape(op.inputs[0])
        if len(in_shape) != 4 or axes is None or sorted(int(a) % 4 for a in axes.ravel()) != [1, 2] or not keep:
            raise ConvertError("MEAN other than over the image with its dimensions kept")
        out = "t%d" % op.outputs[0]
        self.node("GlobalAveragePool", [self.value(op.inputs[0])], [out])
        self.names[op.outputs[0]] = out

    def elementwise(self, op, onnx_op):
        act = op.options.scalar(0, "b") if op.options else ACT_NONE
        tmp = self.fresh(onnx_op.lower())
        self.node(onnx_op, [self.value(op.inputs[0]), self.value(op.inputs[1])], [tmp])
        self.activation(act, tmp, op.outputs[0])

    def op_ADD(self, op):
        self.elementwise(op, "Add")

    def op_SUB(self, op):
        self.elementwise(op, "Sub")

    def op_MUL(self, op):
        self.elementwise(op, "Mul")

    def unary(self, op, onnx_op):
        out = "t%d" % op.outputs[0]
        self.node(onnx_op, [self.value(op.inputs[0])], [out])
        self.names[op.outputs[0]] = out

    def op_RELU(self, op):
        self.unary(op, "Relu")

    def op_LOGISTIC(self, op):
        self.unary(op, "Sigmoid")

    def op_HARD_SWISH(self, op):
        self.unary(op, "HardSwish")

    def op_RELU6(self, op):
        self.activation(ACT_RELU6, self.value(op.inputs[0]), op.outputs[0])

    def op_RESIZE_BILINEAR(self, op):
        o = op.options
        align = o.scalar(2, "b") if o else 0
        half = o.scalar(3, "b") if o else 0
        in_shape, out_shape = self.shape(op.inputs[0]), self.shape(op.outputs[0])
        mode = "align_corners" if align else ("half_pixel" if half else "asymmetric")
        scales = np.array([1, 1, out_shape[1] / in_shape[1], out_shape[2] / in_shape[2]], np.float32)
        out = "t%d" % op.outputs[0]
        self.node("Resize", [self.value(op.inputs[0]), self.const(np.zeros(0, np.float32), "roi"),
                             self.const(scales, "scales")], [out],
                  mode="linear", coordinate_transformation_mode=mode)
        self.names[op.outputs[0]] = out

    def op_CONCATENATION(self, op):
        axis = op.options.scalar(0, "i")
        act = op.options.scalar(1, "b")
        rank = len(self.shape(op.outputs[0]))
        if rank != 4:
            raise ConvertError("CONCATENATION of tensors that are not images")
        axis = [0, 2, 3, 1][axis % 4]
        tmp = self.fresh("concat")
        self.node("Concat", [self.value(i) for i in op.inputs], [tmp], axis=axis)
        self.activation(act, tmp, op.outputs[0])

    # -- the graph

    def convert(self):
        if len(self.m.inputs) != 1 or len(self.m.outputs) != 1:
            raise ConvertError("a network of one input and one output is expected")
        inp, outp = self.m.inputs[0], self.m.outputs[0]
        in_shape, out_shape = self.shape(inp), self.shape(outp)
        if len(in_shape) != 4 or in_shape[0] != 1 or in_shape[3] != 3:
            raise ConvertError("input %s is not one RGB image" % in_shape)
        if len(out_shape) != 4 or out_shape[3] != 1:
            raise ConvertError("output %s is not one mask" % out_shape)
        self.names[inp] = "input"
        for op in self.m.operators:
            handler = getattr(self, "op_" + op.name, None)
            if handler is None:
                raise ConvertError("operator %s is not supported" % op.name)
            for o in op.outputs:
                if len(self.shape(o)) not in (0, 1, 4) and op.name != "DEQUANTIZE":
                    raise ConvertError("%s gives a tensor of rank %d" % (op.name, len(self.shape(o))))
            handler(op)
        self.node("Identity", [self.value(outp)], ["mask"])
        graph = helper.make_graph(
            self.nodes, "person_mask",
            [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, in_shape[1], in_shape[2]])],
            [helper.make_tensor_value_info("mask", TensorProto.FLOAT, [1, 1, out_shape[1], out_shape[2]])],
            self.initializers)
        model = helper.make_model(graph, producer_name="talvo-tflite-to-onnx",
                                  opset_imports=[helper.make_opsetid("", OPSET)])
        model.ir_version = 7
        onnx.checker.check_model(model)
        return model


def main(argv):
    if len(argv) != 3:
        print("usage: tflite_to_onnx.py IN.tflite OUT.onnx", file=sys.stderr)
        return 2
    try:
        with open(argv[1], "rb") as f:
            model = tfl.read(f.read())
        converted = Converter(model).convert()
    except (OSError, struct.error, tfl.FormatError, ConvertError) as e:
        print("tflite_to_onnx: %s: %s" % (argv[1], e), file=sys.stderr)
        return 1
    onnx.save(converted, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
