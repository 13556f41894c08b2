{$mode objfpc}{$H+}
program arrays;
type
  TMatrix = array[1..3, 1..3] of integer;
  TVec = array[0..9] of integer;
  TDyn = array of integer;
  TNames = array of string;
var
  m, n, prod: TMatrix;
  v: TVec;
  d, e: TDyn;
  names: TNames;
  grid: array[0..2, 0..3] of string;
  i, j, k, s: integer;
  line: string;

procedure fill(var mat: TMatrix; base: integer);
var
  i, j: integer;
begin
  for i := 1 to 3 do
    for j := 1 to 3 do
      mat[i, j] := base + i * j
end;

function trace(mat: TMatrix): integer;
var
  i: integer;
begin
  result := 0;
  for i := 1 to 3 do
    result := result + mat[i, i]
end;

procedure sieve(var flags: TDyn; limit: integer);
var
  i, j: integer;
begin
  setlength(flags, limit + 1);
  for i := 0 to limit do
    flags[i] := 1;
  flags[0] := 0;
  flags[1] := 0;
  for i := 2 to limit do
    if flags[i] = 1 then
    begin
      j := i * i;
      while j <= limit do
      begin
        flags[j] := 0;
        j := j + i
      end
    end
end;

begin
  fill(m, 0);
  fill(n, 1);
  for i := 1 to 3 do
    for j := 1 to 3 do
    begin
      s := 0;
      for k := 1 to 3 do
        s := s + m[i, k] * n[k, j];
      prod[i, j] := s
    end;
  for i := 1 to 3 do
    writeln(prod[i, 1], ' ', prod[i, 2], ' ', prod[i, 3]);
  writeln(trace(prod), ' ', trace(m));
  for i := 0 to 9 do
    v[i] := i * 3;
  writeln(v[9] - v[2], ' ', low(v), ' ', high(v), ' ', low(m), ' ', high(m));
  sieve(d, 50);
  s := 0;
  for i := 0 to 50 do
    if d[i] = 1 then
      s := s + 1;
  writeln(s);
  e := d;
  e[2] := 7;
  writeln(d[2]);
  setlength(names, 3);
  names[0] := 'a';
  names[1] := 'b';
  names[2] := 'c';
  line := '';
  for i := 2 downto 0 do
    line := line + names[i];
  writeln(line);
  for i := 0 to 2 do
    for j := 0 to 3 do
      grid[i, j] := names[i] + names[j mod 3];
  writeln(grid[0, 0], grid[1, 2], grid[2, 3]);
end.
