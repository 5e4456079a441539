import {
  forwardRef,
  useCallback,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  type KeyboardEvent,
  type PointerEvent,
} from 'react';

import { isAnchoredEnd, isLinear, nodeIndexes, type NodeCount } from '../../../lib/curves';
import { percentOfInput, percentOfOutput } from '../../../lib/curveEditor';
import { previewOf, type InputMapping } from '../../../lib/output';
import { areaPath, AXIS_LABELS, GRID_STEPS, linePath, xOf, yOf } from './geometry';

// Where the channel's live reading comes from, and how the edited profile turns it into input.
export interface LiveInput {
  subscribe: (listener: () => void) => () => void;
  raw: () => number;
  offset: number;
  scale: number;
  mapping?: InputMapping;
}

export interface PlotHandle {
  // Draws the points at once, without React: the drag's path to the screen.
  draw: (points: readonly number[], active: number | null) => void;
  svg: () => SVGSVGElement | null;
  focusNode: (index: number) => void;
}

interface Props {
  opened: readonly number[];
  // The newest working points; React state may be a frame behind them while dragging.
  latestPoints: () => readonly number[];
  nodeCount: NodeCount;
  anchors: boolean;
  active: number | null;
  live: LiveInput;
  onNodePointerDown: (index: number, event: PointerEvent<SVGGElement>) => void;
  onPointerMove: (event: PointerEvent<SVGSVGElement>) => void;
  onPointerEnd: (event: PointerEvent<SVGSVGElement>) => void;
  onNodeKey: (index: number, direction: 1 | -1) => void;
  onNodeFocus: (index: number | null) => void;
}

const round = (value: number) => String(Math.round(value * 100) / 100);

// The editor's square plot. The grid, the axes, the opened curve and the node elements are React's; the
// geometry that follows the working points (line, area, node positions, the active node's labels and
// projection lines, the live marker) is set on the elements directly, so that a drag or a live reading
// redraws only those attributes.
export const EditorPlot = forwardRef<PlotHandle, Props>(function EditorPlot(
  { opened, latestPoints, nodeCount, anchors, active, live, onNodePointerDown, onPointerMove, onPointerEnd, onNodeKey, onNodeFocus },
  handle,
) {
  const svg = useRef<SVGSVGElement>(null);
  const line = useRef<SVGPathElement>(null);
  const area = useRef<SVGPathElement>(null);
  const nodes = useRef(new Map<number, SVGGElement>());
  const label = useRef<SVGGElement>(null);
  const marker = useRef<SVGGElement>(null);
  const liveRef = useRef(live);
  liveRef.current = live;

  const drawMarker = useCallback(() => {
    const group = marker.current;
    const points = latestPoints();
    if (!group) return;
    const { raw, offset, scale, mapping } = liveRef.current;
    const { input, output } = previewOf(points, raw(), offset, scale, mapping);
    const x = input * 100;
    const y = yOf(output);
    group.setAttribute('transform', `translate(${round(x)} ${round(y)})`);
    const [out, inp] = group.querySelectorAll('text');
    out!.textContent = `OUT: ${Math.round((output / 65535) * 100)}%`;
    inp!.textContent = `IN: ${Math.round(input * 100)}%`;
    // Keep the labels inside the plot near its right and top edges.
    const anchor = x > 70 ? 'end' : 'start';
    const dx = x > 70 ? -3 : 3;
    for (const text of [out!, inp!]) {
      text.setAttribute('text-anchor', anchor);
      text.setAttribute('x', String(dx));
    }
    out!.setAttribute('y', y < 12 ? '5' : '-4.5');
    inp!.setAttribute('y', y < 12 ? '9' : '-1');
  }, [latestPoints]);

  const draw = useCallback(
    (points: readonly number[], current: number | null) => {
      line.current?.setAttribute('d', linePath(points));
      area.current?.setAttribute('d', areaPath(points));
      for (const [index, element] of nodes.current) {
        element.setAttribute('transform', `translate(${round(xOf(index, points.length))} ${round(yOf(points[index] ?? 0))})`);
        element.setAttribute('aria-valuenow', String(points[index] ?? 0));
        element.setAttribute('aria-valuetext', percentOfOutput(points[index] ?? 0));
      }
      const group = label.current;
      if (group) {
        if (current === null) {
          group.setAttribute('visibility', 'hidden');
        } else {
          const x = xOf(current, points.length);
          const y = yOf(points[current] ?? 0);
          group.setAttribute('visibility', 'visible');
          const [horizontal, vertical] = group.querySelectorAll('line');
          horizontal!.setAttribute('x2', round(x));
          horizontal!.setAttribute('y1', round(y));
          horizontal!.setAttribute('y2', round(y));
          vertical!.setAttribute('x1', round(x));
          vertical!.setAttribute('x2', round(x));
          vertical!.setAttribute('y1', round(y));
          const [output, input] = group.querySelectorAll('text');
          output!.textContent = percentOfOutput(points[current] ?? 0);
          output!.setAttribute('x', round(x < 80 ? x + 3 : x - 3));
          output!.setAttribute('text-anchor', x < 80 ? 'start' : 'end');
          output!.setAttribute('y', round(y < 10 ? y + 6 : y - 3));
          input!.textContent = percentOfInput(current);
          input!.setAttribute('x', round(Math.min(95, Math.max(5, x))));
        }
      }
      drawMarker();
    },
    [drawMarker],
  );

  useImperativeHandle(
    handle,
    () => ({
      draw,
      svg: () => svg.current,
      focusNode: (index) => (nodes.current.get(index) as unknown as HTMLElement | undefined)?.focus(),
    }),
    [draw],
  );

  // After every render: the node elements may be new (another node count), and the state may have caught up.
  useLayoutEffect(() => {
    draw(latestPoints(), active);
  });

  useEffect(() => live.subscribe(drawMarker), [live, drawMarker]);

  const nodeList = nodeIndexes(nodeCount);
  const key = (index: number) => (event: KeyboardEvent<SVGGElement>) => {
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    onNodeKey(index, event.key === 'ArrowUp' ? 1 : -1);
  };

  return (
    <div className="relative pb-10 pl-14 pr-4 pt-2">
      <span className="absolute left-0 top-1/2 -translate-y-1/2 rotate-180 text-[0.65rem] uppercase tracking-widest text-muted-foreground [writing-mode:vertical-rl]">
        Output
      </span>
      <div className="relative aspect-square w-full">
        {AXIS_LABELS.map((percent) => (
          <span
            key={`y${percent}`}
            className="absolute -left-1.5 -translate-x-full -translate-y-1/2 whitespace-nowrap font-mono text-[0.65rem] text-muted-foreground"
            style={{ top: `${100 - percent}%` }}
          >
            {percent} %
          </span>
        ))}
        {AXIS_LABELS.map((percent) => (
          <span
            key={`x${percent}`}
            className="absolute top-full mt-1.5 -translate-x-1/2 whitespace-nowrap font-mono text-[0.65rem] text-muted-foreground"
            style={{ left: `${percent}%` }}
          >
            {percent} %
          </span>
        ))}
        <span className="absolute left-1/2 top-full mt-6 -translate-x-1/2 whitespace-nowrap text-[0.65rem] uppercase tracking-widest text-muted-foreground">
          Input (pedal travel)
        </span>
        <svg
          ref={svg}
          viewBox="0 0 100 100"
          className="absolute inset-0 size-full touch-none select-none overflow-visible rounded-md border border-border bg-background"
          data-testid="editor-plot"
          onPointerMove={onPointerMove}
          onPointerUp={onPointerEnd}
          onPointerCancel={onPointerEnd}
          onLostPointerCapture={onPointerEnd}
        >
          {GRID_STEPS.map((step) => (
            <g key={step} className="stroke-foreground/10" strokeWidth={1} vectorEffect="non-scaling-stroke">
              <line x1={step} x2={step} y1={0} y2={100} vectorEffect="non-scaling-stroke" />
              <line x1={0} x2={100} y1={step} y2={step} vectorEffect="non-scaling-stroke" />
            </g>
          ))}
          <line x1={0} y1={100} x2={100} y2={0} className="stroke-foreground/30" strokeDasharray="4 4" vectorEffect="non-scaling-stroke" />
          {!isLinear(opened) && (
            <path
              d={linePath(opened)}
              data-testid="opened-curve"
              fill="none"
              className="stroke-muted-foreground"
              strokeWidth={1.5}
              strokeDasharray="6 4"
              vectorEffect="non-scaling-stroke"
            />
          )}
          <path ref={area} className="fill-primary/15" />
          <path ref={line} data-testid="working-curve" fill="none" className="stroke-primary" strokeWidth={2.5} strokeLinejoin="round" vectorEffect="non-scaling-stroke" />
          <g ref={label} visibility="hidden" className="pointer-events-none" data-testid="node-label">
            <line x1={0} className="stroke-primary/60" strokeDasharray="3 3" vectorEffect="non-scaling-stroke" />
            <line y2={100} className="stroke-primary/60" strokeDasharray="3 3" vectorEffect="non-scaling-stroke" />
            <text paintOrder="stroke" strokeWidth={0.9} strokeLinejoin="round" className="fill-primary stroke-background font-mono" fontSize={3.6} fontWeight={700} data-testid="node-output" />
            <text y={97.5} textAnchor="middle" paintOrder="stroke" strokeWidth={0.9} strokeLinejoin="round" className="fill-primary stroke-background font-mono" fontSize={3.2} data-testid="node-input" />
          </g>
          {nodeList.map((index) => {
            const fixed = isAnchoredEnd(index, anchors);
            return (
              <g
                key={index}
                ref={(element) => {
                  if (element) nodes.current.set(index, element);
                  else nodes.current.delete(index);
                }}
                data-testid={`curve-node-${index}`}
                role="slider"
                aria-label={`Output at ${percentOfInput(index)} input`}
                aria-valuemin={0}
                aria-valuemax={65535}
                aria-disabled={fixed || undefined}
                tabIndex={fixed ? undefined : 0}
                className={`group outline-none ${fixed ? 'cursor-not-allowed' : 'cursor-ns-resize'}`}
                onPointerDown={(event) => onNodePointerDown(index, event)}
                onKeyDown={fixed ? undefined : key(index)}
                onFocus={fixed ? undefined : () => onNodeFocus(index)}
                onBlur={fixed ? undefined : () => onNodeFocus(null)}
              >
                <circle r={4} fill="transparent" />
                <circle
                  r={index === active ? 2.2 : 1.6}
                  strokeWidth={1.5}
                  vectorEffect="non-scaling-stroke"
                  className={
                    fixed
                      ? 'fill-muted-foreground/60 stroke-background'
                      : 'fill-background stroke-primary group-hover:fill-primary group-focus-visible:fill-primary'
                  }
                />
              </g>
            );
          })}
          <g ref={marker} className="pointer-events-none" data-testid="live-marker">
            <circle r={1.6} className="fill-amber-500 stroke-background" strokeWidth={1.5} vectorEffect="non-scaling-stroke" />
            <text paintOrder="stroke" strokeWidth={0.9} strokeLinejoin="round" className="fill-amber-600 stroke-background font-mono dark:fill-amber-400" fontSize={3} fontWeight={700} data-testid="live-out" />
            <text paintOrder="stroke" strokeWidth={0.9} strokeLinejoin="round" className="fill-amber-600 stroke-background font-mono dark:fill-amber-400" fontSize={3} data-testid="live-in" />
          </g>
        </svg>
      </div>
    </div>
  );
});
