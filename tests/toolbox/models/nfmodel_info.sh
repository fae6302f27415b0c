#!/bin/bash
# nfmodel --info prints a rigged model's kind, counts, extents, alternatives and bones,
# and fails with the loader's message on a file whose data is too short.
set -u
nfmodel=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
fail() { echo "FAIL: $*"; echo "--- output:"; cat "$folder/out"; exit 1; }

cat > "$folder/arm.nfobj" <<'XML'
<?xml version="1.0"?>
<Data>
<Meta Name="arm" Type="RiggedModel"/>
<GeoModel VertexFormat="XYZUV" VertexLength="20" VertexCount="3" IndexLength="16" IndexCount="3" DataStart="0">
 <Extents MinX="0" MinY="0" MinZ="0" MaxX="1" MaxY="2" MaxZ="0"/>
 <Materials><Material Alternative="1" Face="0" Material="skin/arm"/></Materials>
</GeoModel>
<RiggedModel BoneCount="2" DataStart="66" TransformationsPerVertex="1">
 <Bones><Bone Number="1" Name="lower"/><Bone Number="0" Name="upper"/></Bones>
</RiggedModel>
</Data>
XML
python3 - "$folder/arm.nfdat" <<'PY'
import struct, sys
data = struct.pack('<3H', 0, 1, 2)
data += struct.pack('<15f', 0, 0, 0, 0, 0,  1, 0, 0, 1, 0,  0, 2, 0, 0, 1)
data += struct.pack('<12f', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0) * 2
data += struct.pack('<IfIfIf', 0, 1.0, 1, 1.0, 1, 1.0)
open(sys.argv[1], 'wb').write(data)
PY

"$nfmodel" --info "$folder/arm.nfobj" > "$folder/out" 2>&1 || fail "good model rejected"
for expected in "kind: RiggedModel" "name: arm" "vertices: 3" "indices: 3 of 16 bits (1 triangles)" \
    "extents: (0, 0, 0) to (1., 2., 0)" "material alternatives: 2" \
    "  alternative 1 from face 0: skin/arm" "bones: 2" "  0: upper" "  1: lower"; do
  grep -qxF -- "$expected" "$folder/out" || fail "missing line: $expected"
done

head -c 100 "$folder/arm.nfdat" > "$folder/short.nfdat"
cp "$folder/arm.nfobj" "$folder/short.nfobj"
if "$nfmodel" --info "$folder/short.nfobj" > "$folder/out" 2>&1; then fail "short data accepted"; fi
grep -qF "Could not load «short.nfobj»" "$folder/out" || fail "no loader context"
grep -qF "Bone matrices (96 bytes at offset 66) lies outside the data file of 100 bytes." "$folder/out" \
  || fail "no loader message"
echo PASS
