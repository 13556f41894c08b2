{$mode objfpc}{$H+}
program routines;
var
  a, b, total: integer;
  d: double;

function fib(n: integer): integer;
begin
  if n < 2 then
    fib := n
  else
    fib := fib(n - 1) + fib(n - 2)
end;

function gcd(x, y: integer): integer;
begin
  if y = 0 then
    result := x
  else
    result := gcd(y, x mod y)
end;

procedure swap(var x, y: integer);
var
  t: integer;
begin
  t := x;
  x := y;
  y := t
end;

procedure addTo(var sum: integer; step: integer; times: integer);
var
  i: integer;
begin
  for i := 1 to times do
    sum := sum + step
end;

function average(x, y: double): double;
begin
  average := (x + y) / 2
end;

function isEven(n: integer): integer; forward;

function isOdd(n: integer): integer;
begin
  if n = 0 then
    isOdd := 0
  else
    isOdd := isEven(n - 1)
end;

function isEven(n: integer): integer;
begin
  if n = 0 then
    isEven := 1
  else
    isEven := isOdd(n - 1)
end;

function outer(n: integer): integer;

  function sq(k: integer): integer;
  begin
    sq := k * k
  end;

begin
  outer := sq(n) + sq(n + 1)
end;

function ipow(base, e: integer): integer;
begin
  if e = 0 then
    ipow := 1
  else if e mod 2 = 0 then
    ipow := ipow(base * base, e div 2)
  else
    ipow := base * ipow(base, e - 1)
end;

function ackermann(m, n: integer): integer;
begin
  if m = 0 then
    ackermann := n + 1
  else if n = 0 then
    ackermann := ackermann(m - 1, 1)
  else
    ackermann := ackermann(m - 1, ackermann(m, n - 1))
end;

procedure countDown(n: integer; var calls: integer);
begin
  calls := calls + 1;
  if n > 0 then
    countDown(n - 1, calls)
end;

begin
  writeln(fib(20));
  writeln(gcd(1071, 462));
  a := 3;
  b := 8;
  swap(a, b);
  writeln(a, ' ', b);
  total := 0;
  addTo(total, 7, 6);
  writeln(total);
  d := average(3, 4.5);
  writeln(d);
  writeln(isEven(10), ' ', isOdd(7), ' ', isEven(7));
  writeln(outer(4));
  writeln(ipow(3, 5), ' ', ipow(2, 20));
  writeln(ackermann(2, 3));
  total := 0;
  countDown(100, total);
  writeln(total);
end.
