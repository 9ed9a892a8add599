#!/usr/bin/python3
"""Prepares PaddleOCR's PP-OCRv4 ONNX models for OpenCV 4.6's DNN module.

OpenCV 4.6 reads neither ONNX Constant nodes in every place nor Clip bounds given as inputs, and it
cannot run the recognizer's SVTR neck (LayerNorm and attention over 3-D tensors). So:
  det.onnx, cls.onnx    Constant nodes made initializers, Clip bounds made attributes (the
                        detector's convolutions and activations as for rec_body below);
  rec_body.onnx         the recognizer from its input (height 48) to the backbone's pooled features
                        and the neck's first two convolutions: outputs "pool" [N,480,1,T] and
                        "neck_in" [N,120,1,T]; its 5x5 depthwise convolutions and its
                        hard-swish activations as the program's own ops LxDepthwise and
                        LxHardSwish, the scalar affine after a convolution folded into it;
  rec_head.onnx         the rest after the two transformer blocks: inputs "pool" and "neck_out"
                        [N,120,1,T], output the CTC probabilities [N,6625,1,T] (the last linear layer
                        as a 1x1 convolution, softmax over channels);
  rec_neck.bin          the weights of the two transformer blocks and the final LayerNorm, which the
                        program runs itself (src/ocr/ppocr/svtr_neck.cpp);
  keys.txt              the character dictionary.
Usage: prepare_models.py SOURCE_DIR OUT_DIR
"""
import os
import shutil
import struct
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper

DET = "ch_PP-OCRv4_det_infer.onnx"
REC = "ch_PP-OCRv4_rec_infer.onnx"
CLS = "ch_ppocr_mobile_v2.0_cls_infer.onnx"
KEYS = "ppocr_keys_v1.txt"

# Tensor names of the pinned recognizer (scripts/install-deps.sh checks its sha256).
REC_POOL = "p2o.AveragePool.1"
REC_NECK_IN = "swish_12.tmp_0"
REC_NECK_SEQ = "transpose_43.tmp_0"
REC_NECK_SEQ_OUT = "p2o.Add.275"
REC_NECK_OUT = "transpose_50.tmp_0"
REC_HEAD_FEAT = "swish_17.tmp_0"
REC_HEAD_LOGITS = "p2o.Add.277"


def constants_to_initializers(model):
    g = model.graph
    keep = []
    for n in g.node:
        if n.op_type == "Constant":
            t = numpy_helper.to_array(n.attribute[0].t)
            g.initializer.append(numpy_helper.from_array(t, n.output[0]))
        else:
            keep.append(n)
    del g.node[:]
    g.node.extend(keep)
    # Initializers listed as graph inputs confuse some importers.
    names = {i.name for i in g.initializer}
    ins = [i for i in g.input if i.name not in names]
    del g.input[:]
    g.input.extend(ins)


def inits(model):
    return {i.name: numpy_helper.to_array(i) for i in model.graph.initializer}


def clip_bounds_to_attributes(model):
    vals = inits(model)
    for n in model.graph.node:
        if n.op_type == "Clip" and len(n.input) > 1:
            lo = float(vals[n.input[1]]) if n.input[1] else None
            hi = float(vals[n.input[2]]) if len(n.input) > 2 and n.input[2] else None
            del n.input[1:]
            del n.attribute[:]
            if lo is not None:
                n.attribute.append(helper.make_attribute("min", lo))
            if hi is not None:
                n.attribute.append(helper.make_attribute("max", hi))


def drop_unused_initializers(model):
    used = {i for n in model.graph.node for i in n.input}
    keep = [i for i in model.graph.initializer if i.name in used]
    del model.graph.initializer[:]
    model.graph.initializer.extend(keep)


def flatten_pooled_reshape(model):
    """The classifier reshapes its pooled [N,C,1,1] features to [N,C] through Shape/Slice/Concat,
    which OpenCV 4.6 cannot evaluate for a dynamic batch: a Flatten says the same."""
    g = model.graph
    producers = {o: n for n in g.node for o in n.output}
    init_names = {i.name for i in g.initializer}
    for i, n in enumerate(g.node):
        if n.op_type == "Reshape" and n.input[1] not in init_names \
                and producers[n.input[0]].op_type == "GlobalAveragePool":
            g.node[i].CopyFrom(helper.make_node("Flatten", [n.input[0]], list(n.output), axis=1))
    remove_dead_nodes(model)


def remove_dead_nodes(model):
    g = model.graph
    live = {o.name for o in g.output}
    keep = []
    for n in reversed(g.node):
        if any(o in live for o in n.output):
            keep.append(n)
            live.update(n.input)
    keep.reverse()
    del g.node[:]
    g.node.extend(keep)
    drop_unused_initializers(model)


def fast_depthwise(model):
    """The 5x5 depthwise convolutions (stride 1 across, pads 2) become the op LxDepthwise, which
    the program registers with OpenCV (src/ocr/ppocr/fast_layers.cpp): OpenCV 4.6 runs them
    at about a quarter of the speed of a plain loop."""
    vals = inits(model)
    for n in model.graph.node:
        if n.op_type != "Conv" or len(n.input) != 3:
            continue
        a = {x.name: helper.get_attribute_value(x) for x in n.attribute}
        w = vals[n.input[1]]
        if (a.get("group", 1) != w.shape[0] or w.shape[1:] != (1, 5, 5)
                or list(a.get("pads", [])) != [2, 2, 2, 2] or a.get("strides", [1, 1])[1] != 1
                or list(a.get("dilations", [1, 1])) != [1, 1]):
            continue
        stride_h = a.get("strides", [1, 1])[0]
        n.op_type = "LxDepthwise"
        del n.attribute[:]
        n.attribute.append(helper.make_attribute("stride_h", int(stride_h)))
        n.attribute.append(helper.make_attribute("pad", 2))


def consumers(model):
    out = {}
    for n in model.graph.node:
        for i in n.input:
            out.setdefault(i, []).append(n)
    for o in model.graph.output:
        out.setdefault(o.name, []).append(None)
    return out


def scalar_of(vals, node, value_input):
    """The scalar constant among a binary node's inputs, and the other input."""
    a, b = node.input[0], node.input[1]
    if b in vals and vals[b].size == 1:
        return float(vals[b].reshape(-1)[0]), a
    if a in vals and vals[a].size == 1:
        return float(vals[a].reshape(-1)[0]), b
    return None, None


def fold_conv_affine(model):
    """Conv followed by Mul(scalar) and Add(scalar) (PP-LCNetV3's learnable affine blocks) is one
    Conv with scaled weights and bias."""
    vals = inits(model)
    uses = consumers(model)
    drop = set()
    for c in model.graph.node:
        if c.op_type not in ("Conv", "LxDepthwise") or len(c.input) != 3:
            continue
        after = uses.get(c.output[0], [])
        if len(after) != 1 or after[0] is None or after[0].op_type != "Mul":
            continue
        mul = after[0]
        a, _ = scalar_of(vals, mul, c.output[0])
        then = uses.get(mul.output[0], [])
        if a is None or len(then) != 1 or then[0] is None or then[0].op_type != "Add":
            continue
        add = then[0]
        b, _ = scalar_of(vals, add, mul.output[0])
        if b is None:
            continue
        w, bias = vals[c.input[1]], vals[c.input[2]]
        wn, bn = c.input[1] + "_lx_affine", c.input[2] + "_lx_affine"
        model.graph.initializer.append(numpy_helper.from_array((w * a).astype(np.float32), wn))
        model.graph.initializer.append(
            numpy_helper.from_array((bias * a + b).astype(np.float32), bn))
        c.input[1], c.input[2] = wn, bn
        c.output[0] = add.output[0]
        drop.update({id(mul), id(add)})
    keep = [n for n in model.graph.node if id(n) not in drop]
    del model.graph.node[:]
    model.graph.node.extend(keep)
    drop_unused_initializers(model)


def fuse_hardswish(model):
    """x * Clip(x + 3, 0, 6) / 6, with the Mul(scalar) and Add(scalar) after it, is one op
    LxHardSwish (src/ocr/ppocr/fast_layers.cpp) instead of six passes over the tensor."""
    vals = inits(model)
    uses = consumers(model)
    drop = set()
    new_nodes = {}

    def single(name, op):
        u = uses.get(name, [])
        return u[0] if len(u) == 1 and u[0] is not None and u[0].op_type == op else None

    for add3 in model.graph.node:
        if add3.op_type != "Add":
            continue
        three, x = scalar_of(vals, add3, None)
        if three != 3.0:
            continue
        clip = single(add3.output[0], "Clip")
        if clip is None:
            continue
        ca = {a.name: helper.get_attribute_value(a) for a in clip.attribute}
        if ca.get("min") != 0.0 or ca.get("max") != 6.0:
            continue
        mul = single(clip.output[0], "Mul")
        if mul is None or set(mul.input) != {x, clip.output[0]}:
            continue
        div = single(mul.output[0], "Div")
        if div is None or div.input[0] != mul.output[0] or div.input[1] not in vals \
                or float(vals[div.input[1]].reshape(-1)[0]) != 6.0:
            continue
        chain, last, scale, shift = [add3, clip, mul, div], div, 1.0, 0.0
        m2 = single(div.output[0], "Mul")
        if m2 is not None:
            a, _ = scalar_of(vals, m2, None)
            a2 = single(m2.output[0], "Add") if a is not None else None
            b = scalar_of(vals, a2, None)[0] if a2 is not None else None
            if a is not None and b is not None:
                chain += [m2, a2]
                last, scale, shift = a2, a, b
        node = helper.make_node("LxHardSwish", [x], [last.output[0]], scale=scale, shift=shift)
        new_nodes[id(add3)] = node
        drop.update(id(n) for n in chain)
    out = []
    for n in model.graph.node:
        if id(n) in new_nodes:
            out.append(new_nodes[id(n)])
        elif id(n) not in drop:
            out.append(n)
    del model.graph.node[:]
    model.graph.node.extend(out)
    drop_unused_initializers(model)


def set_opset(model, version):
    # Clip with attributes is the opset-9 form; the models use nothing newer than 11 otherwise.
    for o in model.opset_import:
        if o.domain in ("", "ai.onnx"):
            o.version = version


def basic(path):
    m = onnx.load(path)
    constants_to_initializers(m)
    clip_bounds_to_attributes(m)
    return m


def subgraph(model, inputs, outputs, name):
    """The nodes needed for outputs, stopping at inputs (name -> shape)."""
    producers = {o: n for n in model.graph.node for o in n.output}
    init_names = {i.name for i in model.graph.initializer}
    needed, stack, seen = [], list(outputs), set()
    while stack:
        t = stack.pop()
        if t in seen or t in inputs or t in init_names or t not in producers:
            seen.add(t)
            continue
        seen.add(t)
        n = producers[t]
        if id(n) not in {id(x) for x in needed}:
            needed.append(n)
            stack.extend(n.input)
    order = {id(n): i for i, n in enumerate(model.graph.node)}
    needed.sort(key=lambda n: order[id(n)])
    g = helper.make_graph(
        needed, name,
        [helper.make_tensor_value_info(k, onnx.TensorProto.FLOAT, v) for k, v in inputs.items()],
        [helper.make_tensor_value_info(o, onnx.TensorProto.FLOAT, ["n", "c", "h", "w"]) for o in outputs],
        [i for i in model.graph.initializer])
    m = helper.make_model(g, producer_name="lanxu-docconv prepare_models.py")
    m.ir_version = model.ir_version
    del m.opset_import[:]
    m.opset_import.extend(model.opset_import)
    drop_unused_initializers(m)
    return m


def neck_weights(model):
    """The constants of the transformer blocks, in graph order: LayerNorm scale/shift/epsilon,
    qkv, projection, MLP."""
    vals = inits(model)
    producers = {o: n for n in model.graph.node for o in n.output}
    nodes = model.graph.node
    start = next(i for i, n in enumerate(nodes) if REC_NECK_SEQ in n.input)
    end = next(i for i, n in enumerate(nodes) if REC_NECK_SEQ_OUT in n.output)
    out = []
    for n in nodes[start:end + 1]:
        for i in n.input:
            if i in vals:
                a = vals[i]
                if n.op_type == "Add" and a.size == 1 and producers.get(n.input[0]) is not None \
                        and producers[n.input[0]].op_type == "ReduceMean":
                    out.append(("eps", a.astype(np.float32).reshape(1)))
                elif a.size > 1 and n.op_type in ("MatMul", "Add", "Mul"):
                    out.append((n.op_type, a.astype(np.float32)))
    return out


def write_neck(path, tensors):
    # Layout the program reads: "LXNECK1\0", count, then per tensor: ndim, dims, float32 data.
    with open(path, "wb") as f:
        f.write(b"LXNECK1\0")
        f.write(struct.pack("<I", len(tensors)))
        for _, a in tensors:
            f.write(struct.pack("<I", a.ndim))
            f.write(struct.pack("<%dI" % a.ndim, *a.shape))
            f.write(np.ascontiguousarray(a, dtype="<f4").tobytes())


def prepare_rec(path, out_dir):
    m = basic(path)
    body = subgraph(m, {"x": [1, 3, 48, -1]}, [REC_POOL, REC_NECK_IN], "rec_body")
    body.graph.input[0].type.tensor_type.shape.dim[3].dim_param = "w"
    fast_depthwise(body)
    fold_conv_affine(body)
    fuse_hardswish(body)
    set_opset(body, 9)
    onnx.save(body, os.path.join(out_dir, "rec_body.onnx"))

    head = subgraph(m, {REC_POOL: [1, 480, 1, -1], REC_NECK_OUT: [1, 120, 1, -1]},
                    [REC_HEAD_FEAT], "rec_head")
    vals = inits(m)
    producers = {o: n for n in m.graph.node for o in n.output}
    mm = producers[REC_HEAD_LOGITS]  # Add(MatMul(transpose(squeeze(feat)), W), b)
    matmul = producers[mm.input[0]]
    w = vals[matmul.input[1]]  # [120, 6625]
    b = vals[mm.input[1]]
    head.graph.initializer.append(numpy_helper.from_array(
        np.ascontiguousarray(w.T.reshape(w.shape[1], w.shape[0], 1, 1)), "ctc_w"))
    head.graph.initializer.append(numpy_helper.from_array(b.astype(np.float32), "ctc_b"))
    head.graph.node.append(helper.make_node("Conv", [REC_HEAD_FEAT, "ctc_w", "ctc_b"], ["logits"],
                                            kernel_shape=[1, 1]))
    head.graph.node.append(helper.make_node("Softmax", ["logits"], ["probs"], axis=1))
    del head.graph.output[:]
    head.graph.output.append(
        helper.make_tensor_value_info("probs", onnx.TensorProto.FLOAT, ["n", 6625, 1, "t"]))
    set_opset(head, 11)  # Softmax over one axis
    onnx.save(head, os.path.join(out_dir, "rec_head.onnx"))

    tensors = neck_weights(m)
    write_neck(os.path.join(out_dir, "rec_neck.bin"), tensors)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    src, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    det = basic(os.path.join(src, DET))
    fast_depthwise(det)
    fold_conv_affine(det)
    fuse_hardswish(det)
    drop_unused_initializers(det)
    onnx.save(det, os.path.join(out, "det.onnx"))
    cls = basic(os.path.join(src, CLS))
    flatten_pooled_reshape(cls)
    set_opset(cls, 9)
    onnx.save(cls, os.path.join(out, "cls.onnx"))
    prepare_rec(os.path.join(src, REC), out)
    shutil.copyfile(os.path.join(src, KEYS), os.path.join(out, "keys.txt"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
