// Runs an ONNX model with ONNX Runtime on one float32 input and writes its first output, for the
// tests that check the prepared PP-OCR models against the originals.
// Usage: node run_model.mjs model.onnx input.f32 N,C,H,W output.f32   (prints the output's shape)
import { readFileSync, writeFileSync } from "node:fs";
import * as ort from "onnxruntime-node";

const [model, input, shape, output] = process.argv.slice(2);
const dims = shape.split(",").map(Number);
const bytes = readFileSync(input);
const data = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
const session = await ort.InferenceSession.create(model, { intraOpNumThreads: 1 });
const result = await session.run({ [session.inputNames[0]]: new ort.Tensor("float32", data, dims) });
const out = result[session.outputNames[0]];
writeFileSync(output, Buffer.from(out.data.buffer, out.data.byteOffset, out.data.byteLength));
process.stdout.write(out.dims.join(","));
