// Colour kernels of the OpenCL path.

// A test gradient over the output image: red grows along x (full at 752,
// the width of one sensor picture), blue along y (full at 3500).
__kernel void cltest(__write_only image2d_t output) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  write_imagef(output, (int2)(x, y), (float4)(x / 752.0f, 0.0f, y / 3500.0f, 1.0f));
}
