{$mode objfpc}{$H+}
program classes;
type
  TShape = class
    name: string;
    constructor Create(aname: string);
    function Area: double; virtual;
    function Describe: string; virtual;
    function Sides: integer; virtual;
    class function Measure: string;
  end;
  TRectangle = class(TShape)
    w, h: double;
    constructor Create(aw, ah: double);
    function Area: double; override;
    function Sides: integer; override;
  end;
  TSquare = class(TRectangle)
    constructor Create(side: double);
    function Describe: string; override;
  end;
  TCircle = class(TShape)
    r: double;
    constructor Create(ar: double);
    function Area: double; override;
  end;
  TCounter = class
    count: integer;
    next: TCounter;
    constructor Make;
    procedure Bump(var total: integer; amount: integer);
  end;
var
  shapes: array[0..3] of TShape;
  i, total, rects: integer;
  sum: double;
  c1, c2: TCounter;

constructor TShape.Create(aname: string);
begin
  name := aname
end;

function TShape.Area: double;
begin
  Area := 0
end;

function TShape.Describe: string;
begin
  Describe := name
end;

function TShape.Sides: integer;
begin
  Sides := 0
end;

class function TShape.Measure: string;
begin
  Measure := 'cm'
end;

constructor TRectangle.Create(aw, ah: double);
begin
  inherited Create('rect');
  w := aw;
  h := ah
end;

function TRectangle.Area: double;
begin
  Area := w * h
end;

function TRectangle.Sides: integer;
begin
  Sides := 4
end;

constructor TSquare.Create(side: double);
begin
  inherited Create(side, side);
  name := 'square'
end;

function TSquare.Describe: string;
begin
  Describe := 'a ' + inherited Describe
end;

constructor TCircle.Create(ar: double);
begin
  inherited Create('circle');
  r := ar
end;

function TCircle.Area: double;
begin
  Area := 3 * r * r
end;

constructor TCounter.Make;
begin
  count := 0;
  next := nil
end;

procedure TCounter.Bump(var total: integer; amount: integer);
begin
  count := count + amount;
  total := total + count;
  if next <> nil then
    next.Bump(total, amount * 2)
end;

begin
  shapes[0] := TShape.Create('blob');
  shapes[1] := TRectangle.Create(2, 3);
  shapes[2] := TSquare.Create(4);
  shapes[3] := TCircle.Create(1);
  sum := 0;
  total := 0;
  rects := 0;
  for i := 0 to 3 do
  begin
    writeln(shapes[i].Describe, ' ', shapes[i].Area, ' ', shapes[i].Sides);
    sum := sum + shapes[i].Area;
    total := total + shapes[i].Sides;
    if shapes[i] is TRectangle then
      rects := rects + 1
  end;
  writeln(sum, ' ', total, ' ', rects, ' ', TShape.Measure);
  c1 := TCounter.Make;
  c2 := TCounter.Make;
  c1.count := 0;
  c2.count := 0;
  c1.next := c2;
  c2.next := nil;
  total := 0;
  c1.Bump(total, 1);
  c1.Bump(total, 1);
  writeln(c1.count, ' ', c2.count, ' ', total);
end.
