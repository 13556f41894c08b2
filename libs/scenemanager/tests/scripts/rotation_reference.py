#!/usr/bin/python3
"""Expected coordinate-system matrices, made with scipy's Rotation.

Prints one line per case: the case name and the sixteen elements of the
row-major 4 x 4 matrix translation * rotation * scale. Euler angles are in
degrees and mean the matrix Y(y) * X(x) * Z(z) (intrinsic "YXZ"); quaternions
are (x, y, z, w).
"""
import numpy as np
from scipy.spatial.transform import Rotation


def compose(position, rotation, scale):
    m = np.identity(4)
    m[:3, :3] = rotation.as_matrix() @ np.diag(scale)
    m[:3, 3] = position
    return m


def euler(angles):
    x, y, z = angles
    return Rotation.from_euler("YXZ", [y, x, z], degrees=True)


CASES = {
    # Mode 1: Euler angles.
    "euler": compose([1.0, 2.0, 3.0], euler([30.0, 45.0, 60.0]), [2.0, 3.0, 4.0]),
    "euler_negative": compose([0.0, -5.0, 0.5], euler([-80.0, 200.0, -15.0]), [1.0, 1.0, 1.0]),
    # Mode 6: a quaternion.
    "quaternion": compose([-1.0, 0.5, 2.0], Rotation.from_quat([0.1, 0.7, -0.3, 0.6]), [1.0, 2.0, 0.5]),
    # The matrix that a mode 8 cache holds (a rotation about the diagonal).
    "cache": compose([4.0, -3.0, 2.0], Rotation.from_rotvec(np.radians(70.0) * np.ones(3) / np.sqrt(3.0)),
                     [1.0, 1.0, 1.0]),
    # Mode 8 without a cache: no rotation.
    "no_rotation": compose([1.0, 2.0, 3.0], Rotation.identity(), [2.0, 0.5, 3.0]),
    # A rotation on the 5-degree grid.
    "grid": compose([3.0, 1.0, -2.0], euler([35.0, 120.0, 275.0]), [1.0, 1.0, 1.0]),
}

for name, m in CASES.items():
    print(name, " ".join(repr(float(v)) for v in m.reshape(16)))
